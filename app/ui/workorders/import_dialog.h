#pragma once

#include "data/import_workbook.h"
#include "ui/app_dialog.h"

#include <functional>

class QLabel;
class QPushButton;

namespace talvoro {

class DataGrid;

// Shows the rows read from a workbook with what will happen to each; answers whether to apply them.
class ImportDialog : public AppDialog {
    Q_OBJECT
public:
    ImportDialog(QList<ImportRow> rows, bool mayAddCustomers, std::function<QString(const QString&)> machineText,
                 QWidget* parent = nullptr);

    QLabel* summaryLabel() const { return m_summary; }
    QLabel* customersLabel() const { return m_customers; }
    DataGrid* grid() const { return m_grid; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_summary = nullptr;
    QLabel* m_customers = nullptr;
    DataGrid* m_grid = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace talvoro
