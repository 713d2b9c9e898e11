/*
 * Declares a tab that works on its page's data through a plain pointer and asks the page to reload
 * through a callback, so a change made here reaches the page's other tabs too.
 */
#pragma once

#include "ui/assign/part_assign_logic.h"
#include "ui/page_context.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace talvoro {

class DataGrid;

// The "İş Kodları" tab: the part codes filtered by the search text, with editing by the user's rights.
class PartCodesTab : public QWidget {
    Q_OBJECT
public:
    // The data must outlive the tab, which keeps only the pointer.
    PartCodesTab(PageContext context, AssignPageData* data, std::function<UiTask()> refresh, QWidget* parent = nullptr);

    void showData();
    QLineEdit* searchField() const { return m_search; }
    DataGrid* grid() const { return m_grid; }
    QPushButton* newButton() const { return m_new; }
    const QList<Part>& filtered() const { return m_filtered; }

    // Without a value the dialog opens for a new part.
    QCoro::Task<void> editPart(std::optional<Part> part);
    QCoro::Task<void> deletePart(Part part);
    QCoro::Task<void> rowMenu(int row, QPoint globalPos);

private:
    UiTask editBody(std::optional<Part> part);
    UiTask deleteBody(Part part);
    UiTask menuBody(int row, QPoint globalPos);
    void selectRow(int row);

    PageContext m_context;
    AssignPageData* m_data;
    std::function<UiTask()> m_refresh;
    // The grid's row numbers are indexes into this list.
    QList<Part> m_filtered;
    QHash<QString, QStringList> m_machinesPerPart;
    QLineEdit* m_search = nullptr;
    DataGrid* m_grid = nullptr;
    QPushButton* m_new = nullptr;
};

} // namespace talvoro
