/*
 * Builds the two dialogs of the Excel import: a preview of the rows, then a small window that
 * follows the work. The preview draws the rows it is given and answers by accepting or rejecting;
 * it stores no orders itself. The progress window is driven from outside: it starts in the reading
 * state, showApplied() moves it on, and finish() must end it. Its stop button sets a flag shared
 * with the code that does the work.
 */
#include "ui/workorders/import_dialog.h"

#include "core/calendar.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/workorders/work_orders_logic.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

ImportDialog::ImportDialog(QList<ImportRow> rows, bool mayAddCustomers,
                           std::function<QString(const QString&)> machineText, QWidget* parent)
    : AppDialog(parent)
{
    setWindowTitle(u"Excel'den aktar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(dialogTitle(windowTitle(), this));

    auto* content = new QWidget(this);
    // Four fifths of the screen's width, so that a wide screen shows long names whole; never under 900.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen found the width counts as 0 and the clamp gives 900. An available width of
    // 1920 gives 1536, less the 48 of the layout's side margins: 1488; one of 2560 would give 2000
    // and is held at 1500.
    const int screenWidth = screen ? screen->availableGeometry().width() : 0;
    content->setFixedSize(std::clamp(screenWidth * 4 / 5 - 48, 900, 1500), 480);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_summary = new QLabel(importSummary(rows), content);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    column->addWidget(m_summary);
    bool danger = false;
    const QString line = importCustomersLine(rows, mayAddCustomers, &danger);
    m_customers = new QLabel(line, content);
    // QLabel would otherwise guess the format, and text from the rows that looks like markup would
    // not show as typed.
    m_customers->setTextFormat(Qt::PlainText);
    m_customers->setWordWrap(true);
    m_customers->setVisible(!line.isEmpty());
    if (danger)
        setThemedStyleSheet(m_customers, u"color: @error;"_s);
    column->addWidget(m_customers);

    m_grid = new DataGrid(content);
    // "Güncellenecek" in bold is wider than the action column's share of 900: the column keeps room for the
    // longest action, the error column gives way.
    QFont actionFont = m_grid->font();
    actionFont.setPixelSize(13);
    actionFont.setBold(true);
    // Measured on the same word the cells show for an update; a longer action text added there
    // must be measured here too.
    const int actionWidth = QFontMetrics(actionFont).horizontalAdvance(u"Güncellenecek"_s) + 2 * kGridCellPadding + 2;
    // The reasons wrap onto more lines; a cut customer or order could not. Enough for a few words on each line.
    constexpr int kReasonLeastWidth = 240;
    DataGridConfig config;
    // The order here must match the list of cells returned for each row below. The shares add up
    // to 60, so at 900 wide the action's 6 comes to about 90 pixels.
    config.columns = {GridColumn{u"Satır"_s, 3, true, std::nullopt},
                      GridColumn{u"İşlem"_s, 6, false, std::nullopt, actionWidth},
                      GridColumn{u"İş emri"_s, 7, false, std::nullopt},
                      GridColumn{u"Müşteri"_s, 8, false, std::nullopt},
                      GridColumn{u"İş kodu"_s, 7, false, std::nullopt},
                      GridColumn{u"Hedef"_s, 5, true, std::nullopt},
                      GridColumn{u"Termin"_s, 6, false, std::nullopt},
                      GridColumn{u"Makinalar / hata"_s, 18, false, std::nullopt, kReasonLeastWidth}};
    config.rowCount = int(rows.size());
    config.rowHeight = 44;
    config.emptyText = u"Kayıt yok."_s;
    // Runs after the constructor has returned, so rows and machineText are captured by value;
    // whatever machineText itself refers to must live as long as the grid.
    config.cells = [this, rows, mayAddCustomers, machineText](int i) {
        // Read as the row is drawn, so it follows a change of set.
        const QColor error = schemeErrorColor(AppColors::of(this));
        const ImportRow& r = rows[i];
        GridCell action;
        switch (r.action()) {
        case ImportAction::add:
            action.text = u"Yeni"_s;
            break;
        case ImportAction::update:
            action.text = u"Güncellenecek"_s;
            break;
        case ImportAction::error:
            action.text = u"Hatalı"_s;
            break;
        }
        action.bold = true;
        // The colour follows importSkipped(), not the action: a row marked "Yeni" turns red too if
        // it is left out because of the missing right to add customers.
        if (importSkipped(r, mayAddCustomers))
            action.color = error;
        GridCell machines;
        // Messages take the place of the machines; without messages, an empty machine list means
        // all machines, not none.
        if (!r.messages.isEmpty()) {
            machines.text = r.messages.join(u' ');
            machines.color = error;
        } else if (r.machineIds.isEmpty()) {
            machines.text = u"Bütün makinalar"_s;
        } else {
            QStringList texts;
            for (const QString& id : r.machineIds)
                texts.append(machineText(id));
            // Sorted by the shown text, not the id, and character by character: "M10" comes before
            // "M2".
            texts.sort();
            machines.text = texts.join(u", "_s);
        }
        machines.maxLines = 6;
        machines.tooltip = machines.text;
        // The mark stays readable however long the name: the name gives way to it.
        GridCell customer(r.customer);
        if (r.newCustomer)
            customer.suffix = u" (yeni)"_s;
        return QList<GridCell>{GridCell(QString::number(r.rowNumber)),
                               action,
                               GridCell(r.orderNo),
                               customer,
                               GridCell(r.partId),
                               GridCell(r.target ? importTarget(*r.target) : QString()),
                               GridCell(r.due ? formatDmy(*r.due) : QString()),
                               machines};
    };
    // A row with a long reason (up to six lines) is as high as it needs, so that none is cut; the others keep the
    // grid's height.
    config.rowsFitText = true;
    m_grid->setConfig(config);
    column->addWidget(m_grid, 1);
    auto* note = new QLabel(u"Aynı iş emri no varsa açık iş emri güncellenir (başlangıcı değişmez); yeni iş emrinin "
                            u"başlangıcı aktarma anıdır."_s,
                            content);
    note->setWordWrap(true);
    setThemedStyleSheet(note, u"color: @mutedText;"_s);
    column->addWidget(note);
    layout->addWidget(content);

    // Counted with the same rows and right as the grid. At 0 the apply button is disabled, so only
    // cancelling is left.
    const int applied = importAppliedCount(rows, mayAddCustomers);
    layout->addLayout(
        dialogButtons(this, u"İptal"_s, QString::number(applied) + u" iş emrini aktar"_s, &m_cancel, &m_apply));
    m_apply->setEnabled(applied > 0);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
}

// The flag is shared, so it outlives whichever side ends first. It must not be null: requestStop()
// writes through it unchecked.
ImportProgressDialog::ImportProgressDialog(std::shared_ptr<ImportStop> stop, QWidget* parent)
    : AppDialog(parent), m_stopFlag(std::move(stop))
{
    setObjectName(u"importProgress"_s);
    setModal(true);
    setBusy(true);
    setWindowTitle(u"Excel'den aktar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(windowTitle(), this));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(380);
    layout->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_stop = new QPushButton(u"Durdur"_s, this);
    m_stop->setObjectName(u"importStop"_s);
    buttons->addWidget(m_stop);
    layout->addLayout(buttons);
    connect(m_stop, &QPushButton::clicked, this, &ImportProgressDialog::requestStop);
    // Comes last because it uses the label, the bar and the button made above.
    showReading();
}

void ImportProgressDialog::showReading()
{
    m_text->setText(u"Dosya okunuyor…"_s);
    // An empty range makes the bar show movement without a share done, as the total is not known
    // yet.
    m_bar->setRange(0, 0);
    m_stop->hide();
}

void ImportProgressDialog::showApplied(int stored, int total)
{
    m_text->setText(QString::number(stored) + u" / "_s + QString::number(total) + u" iş emri aktarıldı"_s);
    // A total of 0 would give that same endless movement; at least 1 keeps it a plain, empty bar.
    // With 3 of 8 stored the bar stands at 3 in a range of 0 to 8.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(stored);
    // Only shows the button: once pressed it stays disabled with its changed text through later
    // calls.
    m_stop->show();
}

void ImportProgressDialog::requestStop()
{
    // Nothing is interrupted here and the dialog stays open; the work has to read the flag, and
    // finish() still closes the window.
    m_stopFlag->requested = true;
    m_stop->setEnabled(false);
    m_stop->setText(u"İş emri bitince duracak"_s);
}

void ImportProgressDialog::finish()
{
    // Must come before close(), which a busy dialog would refuse.
    setBusy(false);
    close();
}

} // namespace talvoro
