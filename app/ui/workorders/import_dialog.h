#pragma once

#include "data/import_workbook.h"
#include "ui/app_dialog.h"

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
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

// Set by "Durdur": the apply stops before its next order; the one being written is finished whole.
struct ImportStop {
    bool requested = false;
};

// The import at work: first reading the file, then the orders stored so far with "Durdur". Cannot be closed by
// the user; the page closes it when the work ends.
class ImportProgressDialog : public AppDialog {
    Q_OBJECT
public:
    ImportProgressDialog(std::shared_ptr<ImportStop> stop, QWidget* parent = nullptr);

    void showReading();
    void showApplied(int stored, int total);
    // Lets the dialog close and closes it.
    void finish();

    QLabel* textLabel() const { return m_text; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* stopButton() const { return m_stop; }

private:
    void requestStop();

    std::shared_ptr<ImportStop> m_stopFlag;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace talvoro
