// The reports page: producing the chosen kind's PDF or workbook.
#include "ui/reports/reports_page.h"

#include "core/app_settings.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "core/turkish.h"
#include "data/machine_summary.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/session.h"
#include "data/stop_report.h"
#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report_documents.h"
#include "reports/report_excel.h"
#include "reports/report_files.h"
#include "reports/report_pdf.h"
#include "reports/target_audit.h"
#include "ui/widgets/live_spinner.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

// Tells "there is nothing to report" from a real failure by looking for the marker in the
// exception's text, so code that raises this case must keep the marker in its message.
bool isNoData(const std::exception& e)
{
    return QString::fromUtf8(e.what()).contains(kNoDataMarker);
}

} // namespace

// Hands the body to the page context with an empty text as its second argument; messages for
// failed reports are made in runBody itself.
QCoro::Task<void> ReportsPage::run(ReportOutput output)
{
    return m_context.run(this, QString(), runBody(output));
}

// Wraps one run from lock to release: it fixes the inputs, marks the page busy, lets produce do
// the work, then reports the outcome and frees the buttons. The early return comes before the
// lock, so it emits no runFinished.
UiTask ReportsPage::runBody(ReportOutput output)
{
    if (!m_unit || m_running)
        co_return; // without a unit nothing happens at all, for every kind
    // Copied because the selection may change while the report is being loaded.
    const QString unit = *m_unit;
    // Set before the first co_await, so a second click during the wait finds it and returns at
    // once.
    m_running = output;
    updateSettings();
    // Both limits fall back together: with the shift switch off, or with no shift chosen, the
    // range is 0 to 1440, the whole day in minutes. A chosen shift from 480 to 960 covers 08:00 to
    // 16:00.
    const int startMinute = m_useShift && m_shift ? m_shift->startMinute : 0;
    const int endMinute = m_useShift && m_shift ? m_shift->endMinute : 1440;
    QString failure;
    bool noData = false;
    try {
        co_await produce(output, unit, startMinute, endMinute);
    } catch (const std::exception& e) {
        // Only the outcome is noted here, so that success and failure both go on to the release
        // below.
        noData = isNoData(e);
        if (!noData)
            failure = friendlyError(e);
    }
    if (noData)
        showMessage(kNoDataNotice);
    else if (!failure.isEmpty())
        showMessage(u"Rapor oluşturulamadı: "_s + failure);
    // Must come before updateSettings, which reads it to enable the buttons and stop the turning
    // icon.
    m_running.reset();
    updateSettings();
    ++m_finishedRuns;
    Q_EMIT runFinished();
}

// Picks the loader and the document for each output. Title and date range are worked out before
// the first co_await, so they belong to the state at the click. Errors are not handled here but
// pass up to runBody.
UiTask ReportsPage::produce(ReportOutput output, QString unit, int startMinute, int endMinute)
{
    TitleInputs in = titleInputs();
    in.unit = unit;
    const QString title = outputTitle(output, m_date, in);
    const std::pair<QDate, QDate> range = outputRange(output, m_date, Clock::today());
    ReportRepository repo = m_context.repository<ReportRepository>();
    switch (output) {
    case ReportOutput::daily: {
        const QList<ReportRow> rows =
            co_await repo.dailyReport(range.first, range.second, startMinute, endMinute, unit);
        const QByteArray pdf = co_await ReportPdf::daily(title, rows);
        co_await preview(title, pdf);
        co_return;
    }
    // Weekly and monthly differ only in the range from outputRange and in the last argument of
    // period, which is true for monthly.
    case ReportOutput::weekly:
    case ReportOutput::monthly: {
        const QList<ReportRow> rows =
            co_await repo.dailyReport(range.first, range.second, startMinute, endMinute, unit);
        // The unit's active machines are passed along with the rows, so the document does not
        // depend on the rows alone to know them.
        const QList<ActiveMachine> machines = co_await repo.activeMachines(unit);
        const QByteArray pdf = co_await ReportPdf::period(title, machines, rows, output == ReportOutput::monthly);
        co_await preview(title, pdf);
        co_return;
    }
    case ReportOutput::crossWeekly:
    case ReportOutput::crossMonthly:
        co_await saveCross(output);
        co_return;
    case ReportOutput::machineDetail: {
        // Without a chosen machine the run ends quietly: no message, but runBody still counts it
        // as finished.
        if (!m_machine)
            co_return;
        const QString machine = *m_machine;
        // Taken before the query, so the file name matches the machine and date that are queried
        // even if the selection changes meanwhile.
        const QString name = outputFileName(output, m_date, in);
        // Asks for the single chosen day; range is not used for this output.
        const Rows rows = co_await repo.machineDetail(machine, m_date);
        if (rows.isEmpty()) {
            showMessage(u"İlgili makinanın ilgili tarihte kaydı bulunmamaktadır."_s);
            co_return;
        }
        co_await save(ReportExcel::machineDetail(rows), name);
        co_return;
    }
    case ReportOutput::summaryWeekly:
    case ReportOutput::summaryMonthly:
    case ReportOutput::summaryYearly:
    case ReportOutput::summaryWeeklyExcel:
    case ReportOutput::summaryMonthlyExcel:
    case ReportOutput::summaryYearlyExcel:
    case ReportOutput::stopWeekly:
    case ReportOutput::stopMonthly:
    case ReportOutput::stopYearly:
    case ReportOutput::stopWeeklyExcel:
    case ReportOutput::stopMonthlyExcel:
    case ReportOutput::stopYearlyExcel:
    case ReportOutput::scrapWeekly:
    case ReportOutput::scrapMonthly:
    case ReportOutput::scrapYearly:
    case ReportOutput::scrapWeeklyExcel:
    case ReportOutput::scrapMonthlyExcel:
    case ReportOutput::scrapYearlyExcel:
        // The dereference relies on summaryKindOf giving a value for each output listed above; a
        // new case label here needs its kind there as well.
        co_await summary(output, *summaryKindOf(output));
        co_return;
    case ReportOutput::personelWeekly:
    case ReportOutput::personelMonthly:
        // The template arguments fix which function loads the data and which one makes the
        // document; plugin itself sees just a builder to call.
        co_await plugin(output, unit, &personelRun<&loadPersonelReport, &personelReportPdf>);
        co_return;
    case ReportOutput::personelExcel:
        co_await plugin(output, unit, &personelWorkbookRun<&loadPersonelReport, &personelReportExcel>);
        co_return;
    case ReportOutput::personWeekly:
    case ReportOutput::personMonthly:
        co_await plugin(output, unit, &personRun<&loadPersonReport, &personReportPdf>);
        co_return;
    case ReportOutput::oeeWeekly:
    case ReportOutput::oeeMonthly:
        co_await plugin(output, unit, &oeeRun<&loadOeeReport, &oeeReportPdf>);
        co_return;
    case ReportOutput::targetAudit:
        co_await plugin(output, unit, &targetAuditRun<&loadTargetAudit, &targetAuditPdf>);
        co_return;
    }
}

// Builds machine, stop and scrap summaries along one path: kind picks the data, and the output
// decides between PDF and workbook. The unit plays no part here; the machine types the session
// allows limit the data instead.
UiTask ReportsPage::summary(ReportOutput output, SummaryKind kind)
{
    const QString title = outputTitle(output, m_date, {});
    const QString name = outputFileName(output, m_date, {});
    const bool workbook = isWorkbook(output);
    const std::pair<QDate, QDate> range = outputRange(output, m_date, Clock::today());
    const QStringList types = m_context.session().allowedMachineTypes();
    ReportRepository repo = m_context.repository<ReportRepository>();
    QByteArray bytes;
    switch (kind) {
    case SummaryKind::machines: {
        const MachineSummary data = co_await loadMachineSummary(repo, types, range.first, range.second);
        if (workbook)
            bytes = ReportExcel::machineSummary(title, data);
        else
            bytes = co_await ReportPdf::machineSummary(title, data);
        break;
    }
    case SummaryKind::stops: {
        const StopReport data = co_await loadStopReport(repo, types, range.first, range.second);
        if (workbook)
            bytes = ReportExcel::stopReport(title, data);
        else
            bytes = co_await ReportPdf::stopReport(title, data);
        break;
    }
    case SummaryKind::scrap: {
        const ScrapReport data = co_await loadScrapReport(repo, types, range.first, range.second);
        if (workbook)
            bytes = ReportExcel::scrapReport(title, data);
        else
            bytes = co_await ReportPdf::scrapReport(title, data);
        break;
    }
    }
    // The same flag that chose the format of the bytes must choose where they go, as both formats
    // share one buffer.
    if (workbook)
        co_await save(bytes, name);
    else
        co_await preview(title, bytes);
}

// Fills a PluginRun step by step, stopping with a message when a needed input is missing, then
// lets the builder load and build. Title and file name are made only after the person's name is in
// the title inputs, because both are derived from them.
UiTask ReportsPage::plugin(ReportOutput output, QString unit, PluginBuilder builder)
{
    // The threshold and the person id stay 0 for outputs that do not use them.
    PluginRun run{m_context.repository<ReportRepository>(), QString(), {}, {}, unit, 0, 0};
    if (output == ReportOutput::targetAudit) {
        // Text that does not parse gives no value, and the run stops before anything is loaded.
        const std::optional<double> threshold = parseThreshold(m_threshold);
        if (!threshold) {
            showMessage(u"Hedef eşiği 1 ile 100 arasında olmalı."_s);
            co_return;
        }
        run.threshold = *threshold;
    }
    TitleInputs in = titleInputs();
    in.unit = unit;
    if (output == ReportOutput::personWeekly || output == ReportOutput::personMonthly) {
        std::optional<Personel> person;
        // Searches the filtered list, not m_people: a person chosen earlier but hidden by the
        // present search text counts as not chosen.
        for (const Personel& p : matchingPeople())
            if (m_personId && p.id == m_personId)
                person = p;
        if (!person) {
            showMessage(u"Personel seçilmedi."_s);
            co_return;
        }
        // The id is present because the match above required it to equal a set m_personId.
        run.personId = *person->id;
        in.personName = person->name;
    }
    run.title = outputTitle(output, m_date, in);
    const std::pair<QDate, QDate> range = outputRange(output, m_date, Clock::today());
    run.first = range.first;
    run.last = range.second;
    const QString name = outputFileName(output, m_date, in);
    const QString title = run.title;
    const PluginResult result = co_await builder(run);
    // A notice wins over a document, and a PDF over a workbook; a result with none of the three
    // ends without any message.
    if (result.notice)
        showMessage(*result.notice);
    else if (result.pdf)
        co_await preview(title, *result.pdf);
    else if (result.workbook)
        co_await save(*result.workbook, name);
}

// Takes neither unit nor shift; the date range alone selects the data.
UiTask ReportsPage::saveCross(ReportOutput output)
{
    const QString title = outputTitle(output, m_date, {});
    const QString name = outputFileName(output, m_date, {});
    const std::pair<QDate, QDate> range = outputRange(output, m_date, Clock::today());
    ReportRepository repo = m_context.repository<ReportRepository>();
    const CrossTable table = co_await repo.crossTable(range.first, range.second);
    // Emptiness is checked here, before the save dialog, so the user is never asked where to put
    // an empty table.
    if (table.rows.isEmpty()) {
        showMessage(kNoDataNotice);
        co_return;
    }
    co_await save(ReportExcel::crossTable(title, table), name);
}

// The run stays busy until the awaited preview task completes.
UiTask ReportsPage::preview(QString title, QByteArray pdf)
{
    co_await ReportPreview::show(m_context, window(), title, pdf);
}

UiTask ReportsPage::save(QByteArray bytes, QString name)
{
    co_await saveExcel(m_context, this, bytes, name);
}

// Static, with context and bytes passed by value, so that it can serve a caller that is not this
// page and keeps its own copies in the coroutine.
QCoro::Task<void> ReportsPage::saveExcel(PageContext context, QWidget* parent, QByteArray bytes, QString name)
{
    const std::optional<QString> chosen =
        context.files().saveFileInLastFolder(parent, u"Excel kaydet"_s, name, {{u"Excel dosyaları"_s, {u"xlsx"_s}}});
    // Cancelling is a normal return, so runBody shows no failure for it.
    if (!chosen)
        co_return;
    // Settled once, before writing, so that the file written, the file opened and the path in the
    // message are the same: a chosen "mart" becomes "mart.xlsx".
    const QString path = withExtension(*chosen, u".xlsx"_s);
    // A failed write raises, so the opening below is reached only with the file in place.
    saveFileAtomically(path, bytes);
    // The report was made: where no program takes it, the user learns where it lies, not that it failed.
    if (!context.urls().openUrl(QUrl::fromLocalFile(path)))
        context.showMessage(u"Dosya kaydedildi ama açılamadı: "_s + QDir::toNativeSeparators(path));
}

} // namespace talvoro
