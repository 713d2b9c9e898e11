/*
 * Gives the shared name dialog its Turkish texts for naming a machine, a least width and a limit
 * of 100 characters.
 */
#include "ui/graphs/rename_machine_dialog.h"

#include <QLineEdit>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

RenameMachineDialog::RenameMachineDialog(const QString& text, QWidget* parent)
    : NameDialog({u"Makinaya isim ver"_s, u"Makina adı"_s, u"Kaydet"_s}, text, parent)
{
    setObjectName(u"RenameMachineDialog"_s);
    setMinimumWidth(360);
    field()->setMaxLength(100); // machines.MACHINETEXT
}

} // namespace talvoro
