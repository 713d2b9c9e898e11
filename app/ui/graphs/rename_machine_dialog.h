#pragma once

#include "ui/widgets/name_dialog.h"

namespace talvoro {

// "Makinaya isim ver": one field with the machine's display name; Kaydet or Enter closes with the text.
class RenameMachineDialog : public NameDialog {
    Q_OBJECT
public:
    RenameMachineDialog(const QString& text, QWidget* parent);
    QPushButton* saveButton() const { return confirmButton(); }
};

} // namespace talvoro
