#pragma once

#include "data/lookup_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace talvoro {

// Adds or edits one entry of a lookup list; the rename of a used entry asks first. With a writer it closes only
// once the writer has stored the entry: a failed write shows in the dialog and the input stays for another try.
class LookupDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<LookupItem>;

    LookupDialog(LookupList list, std::optional<LookupItem> entry, int nextOrder, QStringList takenNames,
                 QWidget* parent = nullptr);
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    const std::optional<LookupItem>& result() const { return m_result; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* orderField() const { return m_order; }
    QComboBox* decimalsBox() const { return m_decimals; }
    QString error() const;
    void save();

private:
    UiTask renameAfterAsking();
    void store();
    void showProblem(const std::optional<QString>& problem);
    void writeStateChanged() override;

    Writer m_writer;
    LookupList m_list;
    std::optional<LookupItem> m_entry;
    QStringList m_taken;
    QLineEdit* m_name;
    QLineEdit* m_order;
    QComboBox* m_decimals = nullptr;
    QLabel* m_error;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<LookupItem> m_result;
};

// One lookup list: its entries with their use counts; add, edit (a used entry's rename asks first), delete.
class LookupPanel : public QWidget {
    Q_OBJECT
public:
    LookupPanel(PageContext context, LookupList list, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> edit(std::optional<LookupItem> entry);
    QCoro::Task<void> remove(const LookupItem& entry);

    const std::optional<QList<LookupItem>>& items() const { return m_items; }
    const QString& errorText() const { return m_error; }
    const LookupList& list() const { return m_list; }

private:
    UiTask loadTask();
    UiTask editTask(std::optional<LookupItem> entry);
    UiTask removeTask(LookupItem entry);
    void redraw();

    PageContext m_context;
    LookupList m_list;
    std::optional<QList<LookupItem>> m_items;
    QString m_error;
    QVBoxLayout* m_rows;
    QWidget* m_body;
};

// The three lookup lists side by side.
class ListsTab : public QWidget {
    Q_OBJECT
public:
    explicit ListsTab(PageContext context, QWidget* parent = nullptr);
    LookupPanel* panel(int index) const { return m_panels.value(index); }

private:
    QList<LookupPanel*> m_panels;
};

} // namespace talvoro
