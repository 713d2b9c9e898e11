#include "ui/reports/reports_page.h"

#include "core/app_settings.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/errors.h"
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
#include "ui/live/live_spinner.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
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

const QColor kPdfRed(0xDC, 0x26, 0x26);
const QColor kXlsxGreen(0x16, 0xA3, 0x4A);

const QString kKeyKind = u"RAPOR_TUR"_s;
const QString kKeyPeriod = u"RAPOR_DONEM"_s;
const QString kKeyUnit = u"RAPOR_BIRIM"_s;
const QString kKeyMachine = u"RAPOR_MAKINA"_s;
const QString kKeyWidth = u"RAPORLAR_PANEL_GENISLIK"_s;

std::optional<QString> readKey(const QString& key)
{
    try {
        return AppSettings::readValue(key);
    } catch (const std::exception& e) {
        qCWarning(lcTalvoro).noquote() << key + u" okunamadı: "_s + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

bool isNoData(const std::exception& e)
{
    return QString::fromUtf8(e.what()).contains(kNoDataMarker);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"ReportCaption"_s);
    return label;
}

} // namespace

// ---- card ----

ReportCard::ReportCard(int index, QWidget* parent) : QWidget(parent), m_index(index)
{
    setFixedSize(250, 140);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(reportKinds().value(index).title);
}

void ReportCard::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ReportCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_index);
}

void ReportCard::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void ReportCard::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void ReportCard::paintEvent(QPaintEvent*)
{
    const ReportKind& kind = reportKinds()[m_index];
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    p.fillPath(path, m_selected ? AppColors::withOpacity(c.primary, 0.10) : c.surface);
    p.setPen(QPen(m_selected ? c.primary : (m_hover ? AppColors::withOpacity(c.primary, 0.6) : c.border),
                  m_selected ? 2.0 : 1.0));
    p.drawPath(path);

    // Icon in a tinted square.
    const QRectF iconBox(14, 14, 34, 34);
    QPainterPath iconPath;
    iconPath.addRoundedRect(iconBox, 8, 8);
    p.fillPath(iconPath, AppColors::withOpacity(c.primary, 0.14));
    p.setFont(iconFont(20));
    p.setPen(c.primary);
    p.drawText(iconBox, Qt::AlignCenter, iconGlyph(kind.icon));

    // Badges at the right.
    QFont badgeFont = font();
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::Bold);
    p.setFont(badgeFont);
    const QFontMetricsF bm(badgeFont);
    double x = width() - 14;
    const QStringList badges = kind.badges();
    for (auto it = badges.crbegin(); it != badges.crend(); ++it) {
        const QColor colour = *it == u"PDF"_s ? kPdfRed : kXlsxGreen;
        const double w = bm.horizontalAdvance(*it) + 12;
        const QRectF box(x - w, 18, w, 18);
        QPainterPath b;
        b.addRoundedRect(box, 5, 5);
        p.fillPath(b, AppColors::withOpacity(colour, 0.14));
        p.setPen(colour);
        p.drawText(box, Qt::AlignCenter, *it);
        x -= w + 6;
    }

    // Title, description on at most two lines, periods at the bottom.
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    p.setFont(titleFont);
    p.setPen(c.text);
    const double textWidth = width() - 28;
    p.drawText(QRectF(14, 56, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(kind.title, Qt::ElideRight, textWidth));

    QFont bodyFont = font();
    bodyFont.setPixelSize(11);
    p.setFont(bodyFont);
    p.setPen(c.mutedText);
    const QFontMetricsF fm(bodyFont);
    // Two lines broken at blanks; the rest of the text is cut with an ellipsis.
    QStringList words = kind.description.split(u' ');
    QString first;
    while (!words.isEmpty()) {
        const QString next = first.isEmpty() ? words.first() : first + u' ' + words.first();
        if (fm.horizontalAdvance(next) > textWidth && !first.isEmpty())
            break;
        first = next;
        words.removeFirst();
    }
    const QString second = fm.elidedText(words.join(u' '), Qt::ElideRight, textWidth);
    p.drawText(QRectF(14, 78, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, first);
    p.drawText(QRectF(14, 94, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, second);

    QFont periodFont = bodyFont;
    periodFont.setWeight(QFont::DemiBold);
    p.setFont(periodFont);
    p.setPen(m_selected ? c.primary : c.secondaryText);
    p.drawText(QRectF(14, 114, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, kind.periodLine());
}

// ---- page ----

ReportsPage::ReportsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"ReportsPage"_s);
    m_date = Clock::today();
    m_panelWidth = [] {
        try {
            return panelWidthOf(AppSettings::readValue(kKeyWidth));
        } catch (const std::exception& e) {
            qCWarning(lcTalvoro).noquote() << kKeyWidth + u" okunamadı: "_s + QString::fromUtf8(e.what());
            return 330.0;
        }
    }();
    buildView();
    connect(&m_context.active(), &ActiveFlag::changed, this, [this](bool active) {
        if (active && !m_loading)
            m_context.run(this, QString(), refreshBody());
    });
    connect(&AppThemes::instance(), &AppThemes::applied, this, &ReportsPage::restyle);
    restyle();
    updateCards();
    updateSettings();
    m_context.run(this, QString(), initBody());
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::showMessage(const QString& text)
{
    m_context.showMessage(text);
}

void ReportsPage::remember(const QString& key, const std::optional<QString>& value)
{
    if (!value)
        return;
    // Written at once, one after the other: two choices never overwrite each other's file.
    try {
        AppSettings::writeValue(key, *value);
    } catch (const std::exception& e) {
        qCWarning(lcTalvoro).noquote() << key + u" yazılamadı: "_s + QString::fromUtf8(e.what());
    }
}

// ---- loads ----

UiTask ReportsPage::initBody()
{
    QString failure;
    try {
        ReportRepository repo = m_context.repository<ReportRepository>();
        const QStringList units = co_await repo.machineTypes(m_context.session().allowedMachineTypes());
        m_units = units;
        m_unit = units.isEmpty() ? std::nullopt : std::optional<QString>(units.first());
        try {
            const std::optional<QString> kind = AppSettings::readValue(kKeyKind);
            const std::optional<QString> period = AppSettings::readValue(kKeyPeriod);
            const std::optional<QString> unit = AppSettings::readValue(kKeyUnit);
            const ReportChoices choices = restoreChoices(kind, period, unit, m_units, m_unit);
            m_kindIndex = choices.kindIndex;
            m_period = choices.period;
            m_unit = choices.unit;
        } catch (const std::exception& e) {
            qCWarning(lcTalvoro).noquote() << u"Rapor seçimleri okunamadı: "_s + QString::fromUtf8(e.what());
            m_period = reportKinds()[m_kindIndex].firstPeriod();
        }
        co_await loadMachines();
        co_await loadShifts();
        co_await loadPeople();
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (!failure.isEmpty())
        showMessage(u"Rapor ekranı yüklenemedi: "_s + failure);
    m_loading = false;
    m_stack->setCurrentIndex(1);
    updateCards();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::loadMachines()
{
    QStringList machines;
    if (m_unit) {
        ReportRepository repo = m_context.repository<ReportRepository>();
        machines = co_await repo.machineNames(*m_unit);
    }
    m_machines = machines;
    const std::optional<QString> stored = readKey(kKeyMachine);
    if (stored && m_machines.contains(*stored))
        m_machine = stored;
    else
        m_machine = m_machines.isEmpty() ? std::nullopt : std::optional<QString>(m_machines.first());
}

UiTask ReportsPage::loadShifts()
{
    ReportRepository repo = m_context.repository<ReportRepository>();
    const QList<Shift> shifts = co_await repo.shifts(m_date);
    m_shifts = shifts;
    m_shift = shifts.isEmpty() ? std::nullopt : std::optional<Shift>(shifts.first());
    if (shifts.isEmpty())
        m_useShift = false;
}

UiTask ReportsPage::loadPeople()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    QList<Personel> all = co_await repo.list();
    applyPeople(std::move(all));
}

void ReportsPage::applyPeople(QList<Personel> all)
{
    m_people.clear();
    for (Personel& p : all)
        if (p.active && p.id)
            m_people.append(std::move(p));
    const bool keep = m_personId
        && std::any_of(m_people.cbegin(), m_people.cend(), [this](const Personel& p) { return p.id == m_personId; });
    if (!keep)
        m_personId = m_people.isEmpty() ? std::nullopt : m_people.first().id;
}

UiTask ReportsPage::refreshBody()
{
    QString failure;
    try {
        ReportRepository repo = m_context.repository<ReportRepository>();
        const QStringList units = co_await repo.machineTypes(m_context.session().allowedMachineTypes());
        std::optional<QString> unit = m_unit && units.contains(*m_unit) ? m_unit
            : units.isEmpty()                                           ? std::nullopt
                                                                        : std::optional<QString>(units.first());
        QStringList machines;
        if (unit)
            machines = co_await repo.machineNames(*unit);
        const QList<Shift> shifts = co_await repo.shifts(m_date);
        m_units = units;
        m_unit = unit;
        m_machines = machines;
        if (!m_machine || !machines.contains(*m_machine))
            m_machine = machines.isEmpty() ? std::nullopt : std::optional<QString>(machines.first());
        std::optional<Shift> shift;
        for (const Shift& s : shifts)
            if (!shift && m_shift && s.name == m_shift->name)
                shift = s;
        if (!shift && !shifts.isEmpty())
            shift = shifts.first();
        m_shifts = shifts;
        m_shift = shift;
        if (shifts.isEmpty())
            m_useShift = false;
        co_await loadPeople();
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (!failure.isEmpty())
        showMessage(u"Rapor listeleri yenilenemedi: "_s + failure);
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::unitBody()
{
    co_await loadMachines();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::dateBody()
{
    co_await loadShifts();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

// ---- what the user does ----

void ReportsPage::select(int index)
{
    if (index < 0 || index >= reportKinds().size())
        return;
    m_kindIndex = index;
    const ReportKind& kind = reportKinds()[index];
    if (!kind.offers(m_period))
        m_period = kind.firstPeriod();
    remember(kKeyKind, kind.key);
    remember(kKeyPeriod, periodName(m_period));
    updateCards();
    updateSettings();
}

void ReportsPage::setPeriod(ReportPeriod period)
{
    m_period = period;
    remember(kKeyPeriod, periodName(period));
    updateSettings();
}

void ReportsPage::step(int n)
{
    setDate(stepDate(m_period, m_date, n));
}

void ReportsPage::setDate(const QDate& date)
{
    m_date = date;
    updateSettings();
    m_context.run(this, u"Rapor listeleri yenilenemedi"_s, dateBody());
}

void ReportsPage::selectUnit(const QString& unit)
{
    m_unit = unit;
    remember(kKeyUnit, unit);
    updateSettings();
    m_context.run(this, u"Rapor listeleri yenilenemedi"_s, unitBody());
}

void ReportsPage::selectMachine(const QString& machine)
{
    m_machine = machine;
    remember(kKeyMachine, machine);
    updateSettings();
}

void ReportsPage::setUseShift(bool on)
{
    m_useShift = on && !m_shifts.isEmpty();
    updateSettings();
}

void ReportsPage::selectShift(int index)
{
    if (index >= 0 && index < m_shifts.size())
        m_shift = m_shifts[index];
    updateSettings();
}

QList<Personel> ReportsPage::matchingPeople() const
{
    QList<Personel> out;
    for (const Personel& p : m_people)
        if (matchesSearch(m_personQuery, {p.name, p.sicilNo.value_or(QString())}))
            out.append(p);
    return out;
}

void ReportsPage::setPersonQuery(const QString& text)
{
    m_personQuery = text.trimmed();
    const QList<Personel> matching = matchingPeople();
    const bool kept = std::any_of(matching.cbegin(), matching.cend(),
                                  [this](const Personel& p) { return m_personId && p.id == m_personId; });
    if (!matching.isEmpty() && !kept)
        m_personId = matching.first().id;
    updateSettings();
}

void ReportsPage::selectPerson(qint64 id)
{
    m_personId = id;
    updateSettings();
}

void ReportsPage::setThreshold(const QString& text)
{
    m_threshold = text;
    updateSettings();
}

void ReportsPage::dragPanel(double dx)
{
    m_panelWidth = clampPanelWidth(m_panelWidth - dx);
    m_panel->setFixedWidth(int(std::lround(m_panelWidth)));
}

void ReportsPage::endPanelDrag()
{
    remember(kKeyWidth, panelWidthText(m_panelWidth));
}

void ReportsPage::pickDate()
{
    openDayPicker(this, m_date, [this](const QDate& day) { setDate(day); });
}

QString ReportsPage::shiftSuffix() const
{
    return m_useShift && m_shift ? u" - VARDİYA : "_s + m_shift->name : QString();
}

TitleInputs ReportsPage::titleInputs() const
{
    TitleInputs in;
    in.unit = m_unit.value_or(QString());
    in.shiftSuffix = shiftSuffix();
    in.machine = m_machine.value_or(QString());
    for (const Personel& p : m_people)
        if (m_personId && p.id == m_personId)
            in.personName = p.name;
    return in;
}

// ---- running an output ----

QCoro::Task<void> ReportsPage::run(ReportOutput output)
{
    return m_context.run(this, QString(), runBody(output));
}

UiTask ReportsPage::runBody(ReportOutput output)
{
    if (!m_unit || m_running)
        co_return; // without a unit nothing happens at all, for every kind
    const QString unit = *m_unit;
    m_running = output;
    updateSettings();
    const int startMinute = m_useShift && m_shift ? m_shift->startMinute : 0;
    const int endMinute = m_useShift && m_shift ? m_shift->endMinute : 1440;
    QString failure;
    bool noData = false;
    try {
        co_await produce(output, unit, startMinute, endMinute);
    } catch (const std::exception& e) {
        noData = isNoData(e);
        if (!noData)
            failure = friendlyError(e);
    }
    if (noData)
        showMessage(kNoDataNotice);
    else if (!failure.isEmpty())
        showMessage(u"Rapor oluşturulamadı: "_s + failure);
    m_running.reset();
    updateSettings();
    ++m_finishedRuns;
    Q_EMIT runFinished();
}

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
    case ReportOutput::weekly:
    case ReportOutput::monthly: {
        const QList<ReportRow> rows =
            co_await repo.dailyReport(range.first, range.second, startMinute, endMinute, unit);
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
        if (!m_machine)
            co_return;
        const QString machine = *m_machine;
        const QString name = outputFileName(output, m_date, in);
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
        co_await summary(output, *summaryKindOf(output));
        co_return;
    case ReportOutput::personelWeekly:
    case ReportOutput::personelMonthly:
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
    if (workbook)
        co_await save(bytes, name);
    else
        co_await preview(title, bytes);
}

UiTask ReportsPage::plugin(ReportOutput output, QString unit, PluginBuilder builder)
{
    PluginRun run{m_context.repository<ReportRepository>(), QString(), {}, {}, unit, 0, 0};
    if (output == ReportOutput::targetAudit) {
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
        for (const Personel& p : matchingPeople())
            if (m_personId && p.id == m_personId)
                person = p;
        if (!person) {
            showMessage(u"Personel seçilmedi."_s);
            co_return;
        }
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
    if (result.notice)
        showMessage(*result.notice);
    else if (result.pdf)
        co_await preview(title, *result.pdf);
    else if (result.workbook)
        co_await save(*result.workbook, name);
}

UiTask ReportsPage::saveCross(ReportOutput output)
{
    const QString title = outputTitle(output, m_date, {});
    const QString name = outputFileName(output, m_date, {});
    const std::pair<QDate, QDate> range = outputRange(output, m_date, Clock::today());
    ReportRepository repo = m_context.repository<ReportRepository>();
    const CrossTable table = co_await repo.crossTable(range.first, range.second);
    if (table.rows.isEmpty()) {
        showMessage(kNoDataNotice);
        co_return;
    }
    co_await save(ReportExcel::crossTable(title, table), name);
}

UiTask ReportsPage::preview(QString title, QByteArray pdf)
{
    co_await ReportPreview::show(m_context, window(), title, pdf);
}

UiTask ReportsPage::save(QByteArray bytes, QString name)
{
    co_await saveExcel(m_context, this, bytes, name);
}

QCoro::Task<void> ReportsPage::saveExcel(PageContext context, QWidget* parent, QByteArray bytes, QString name)
{
    const std::optional<QString> chosen =
        context.files().saveFile(parent, u"Excel kaydet"_s, name, {{u"Excel dosyaları"_s, {u"xlsx"_s}}});
    if (!chosen)
        co_return;
    const QString path = withExtension(*chosen, u".xlsx"_s);
    saveFileAtomically(path, bytes);
    if (!context.urls().openUrl(QUrl::fromLocalFile(path)))
        throw AppError(u"Dosya kaydedildi ama açılamadı: "_s + QDir::toNativeSeparators(path));
}

// ---- view ----

void ReportsPage::buildView()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    auto* spinnerHolder = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    m_spinner = new LiveSpinner(spinnerHolder);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerHolder);

    auto* content = new QWidget(m_stack);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Cards by group.
    m_cardScroll = new QScrollArea(content);
    m_cardScroll->setWidgetResizable(true);
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cards = new QWidget(m_cardScroll);
    cards->setObjectName(u"ReportCards"_s);
    auto* cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(4, 4, 12, 4);
    cardsLayout->setSpacing(10);
    for (const QString& group : reportGroups()) {
        auto* title = new QLabel(group.toUpper(), cards);
        title->setObjectName(u"ReportGroupTitle"_s);
        m_groupTitles.append(title);
        cardsLayout->addWidget(title);
        auto* wrap = new QWidget(cards);
        auto* wrapLayout = new WrapLayout(wrap, 12);
        for (int i = 0; i < reportKinds().size(); ++i) {
            if (reportKinds()[i].group != group)
                continue;
            auto* card = new ReportCard(i, wrap);
            connect(card, &ReportCard::clicked, this, &ReportsPage::select);
            wrapLayout->addWidget(card);
            while (m_cards.size() <= i)
                m_cards.append(nullptr);
            m_cards[i] = card;
        }
        cardsLayout->addWidget(wrap);
        cardsLayout->addSpacing(10);
    }
    cardsLayout->addStretch(1);
    m_cardScroll->setWidget(cards);
    m_cardScroll->viewport()->setAutoFillBackground(false);
    cards->setAutoFillBackground(false);
    row->addWidget(m_cardScroll, 1);

    m_splitter = new Splitter(Qt::Horizontal, content);
    connect(m_splitter, &Splitter::dragged, this, &ReportsPage::dragPanel);
    connect(m_splitter, &Splitter::dragEnded, this, &ReportsPage::endPanelDrag);
    row->addWidget(m_splitter);

    // Settings panel: a scrolling column with the run buttons fixed below it.
    m_panel = new QWidget(content);
    m_panel->setObjectName(u"ReportSettings"_s);
    m_panel->setFixedWidth(int(std::lround(m_panelWidth)));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(10);
    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_kindIcon = new QLabel(column);
    m_kindIcon->setFixedSize(36, 36);
    m_kindIcon->setAlignment(Qt::AlignCenter);
    m_kindTitle = new QLabel(column);
    m_kindTitle->setObjectName(u"ReportKindTitle"_s);
    m_kindTitle->setWordWrap(true);
    head->addWidget(m_kindIcon, 0, Qt::AlignTop);
    head->addWidget(m_kindTitle, 1);
    col->addLayout(head);
    m_kindDescription = new QLabel(column);
    m_kindDescription->setObjectName(u"ReportKindDescription"_s);
    m_kindDescription->setWordWrap(true);
    col->addWidget(m_kindDescription);

    m_periodRow = new QWidget(column);
    m_periodRow->setObjectName(u"ReportSegments"_s);
    auto* periodLayout = new QHBoxLayout(m_periodRow);
    periodLayout->setContentsMargins(3, 3, 3, 3);
    periodLayout->setSpacing(2);
    auto* periodGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(m_periodRow);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        periodGroup->addButton(b);
        periodLayout->addWidget(b);
        m_periodButtons.append(b);
        connect(b, &QToolButton::clicked, this, [this, i] {
            const ReportKind& kind = reportKinds()[m_kindIndex];
            if (i < kind.periods.size())
                setPeriod(kind.periods[i].first);
        });
    }
    col->addWidget(m_periodRow);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    m_prev = new QToolButton(column);
    m_next = new QToolButton(column);
    m_next->setToolTip(u"Sonraki"_s);
    m_dateButton = new QPushButton(column);
    m_dateButton->setObjectName(u"ReportDateButton"_s);
    m_dateButton->setCursor(Qt::PointingHandCursor);
    m_dateButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_dateButton, &QPushButton::clicked, this, &ReportsPage::pickDate);
    dateRow->addWidget(m_prev);
    dateRow->addWidget(m_dateButton, 1);
    dateRow->addWidget(m_next);
    col->addLayout(dateRow);

    m_unitCard = new SelectorCard<QString>(
        u"BİRİM"_s, u"factory"_s, QString(), {}, [this](const QString& unit) { selectUnit(unit); }, column);
    col->addWidget(m_unitCard);

    m_timeBox = new QWidget(column);
    auto* timeLayout = new QVBoxLayout(m_timeBox);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(8);
    timeLayout->addWidget(caption(u"Zaman aralığı"_s, m_timeBox));
    auto* modeRow = new QWidget(m_timeBox);
    modeRow->setObjectName(u"ReportSegments"_s);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(3, 3, 3, 3);
    modeLayout->setSpacing(2);
    auto* modeGroup = new QButtonGroup(this);
    m_allDay = new QToolButton(modeRow);
    m_allDay->setText(u"Tüm gün"_s);
    m_byShift = new QToolButton(modeRow);
    m_byShift->setText(u"Vardiya"_s);
    for (QToolButton* b : {m_allDay, m_byShift}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        modeGroup->addButton(b);
        modeLayout->addWidget(b);
    }
    connect(m_allDay, &QToolButton::clicked, this, [this] { setUseShift(false); });
    connect(m_byShift, &QToolButton::clicked, this, [this] { setUseShift(true); });
    timeLayout->addWidget(modeRow);
    m_shiftCard = new SelectorCard<int>(
        u"VARDİYA"_s, u"schedule"_s, -1, {}, [this](const int& i) { selectShift(i); }, m_timeBox);
    timeLayout->addWidget(m_shiftCard);
    m_noShift = new QLabel(u"Bu tarihte tanımlı vardiya yok."_s, m_timeBox);
    m_noShift->setObjectName(u"ReportHint"_s);
    m_noShift->setWordWrap(true);
    timeLayout->addWidget(m_noShift);
    col->addWidget(m_timeBox);

    m_machineCard = new SelectorCard<QString>(
        u"MAKİNA"_s, u"precision_manufacturing"_s, QString(), {}, [this](const QString& m) { selectMachine(m); },
        column);
    col->addWidget(m_machineCard);

    m_thresholdBox = new QWidget(column);
    auto* thresholdLayout = new QVBoxLayout(m_thresholdBox);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    thresholdLayout->setSpacing(4);
    thresholdLayout->addWidget(caption(u"Hedef eşiği (%)"_s, m_thresholdBox));
    m_thresholdEdit = new QLineEdit(m_threshold, m_thresholdBox);
    m_thresholdEdit->setObjectName(u"ReportThreshold"_s);
    m_thresholdEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_thresholdEdit, &QLineEdit::textEdited, this, &ReportsPage::setThreshold);
    thresholdLayout->addWidget(m_thresholdEdit);
    auto* thresholdHint = new QLabel(u"Hedef ile gerçekleşen arasındaki izinli fark"_s, m_thresholdBox);
    thresholdHint->setObjectName(u"ReportHint"_s);
    thresholdHint->setWordWrap(true);
    thresholdLayout->addWidget(thresholdHint);
    col->addWidget(m_thresholdBox);

    m_personBox = new QWidget(column);
    auto* personLayout = new QVBoxLayout(m_personBox);
    personLayout->setContentsMargins(0, 0, 0, 0);
    personLayout->setSpacing(8);
    m_personSearch = new QLineEdit(m_personBox);
    m_personSearch->setObjectName(u"ReportPersonSearch"_s);
    m_personSearch->setPlaceholderText(u"Ad veya sicil ara"_s);
    m_personSearch->setClearButtonEnabled(true);
    connect(m_personSearch, &QLineEdit::textChanged, this, &ReportsPage::setPersonQuery);
    personLayout->addWidget(m_personSearch);
    m_personCard = new SelectorCard<qint64>(
        u"PERSONEL"_s, u"person"_s, -1, {}, [this](const qint64& id) { selectPerson(id); }, m_personBox);
    personLayout->addWidget(m_personCard);
    col->addWidget(m_personBox);
    col->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    panelLayout->addWidget(scroll, 1);

    auto* divider = new QFrame(m_panel);
    divider->setObjectName(u"ReportDivider"_s);
    divider->setFixedHeight(1);
    panelLayout->addWidget(divider);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_pdfButton = new QPushButton(u"PDF oluştur"_s, m_panel);
    m_pdfButton->setObjectName(u"ReportPdfButton"_s);
    m_excelButton = new QPushButton(u"Excel oluştur"_s, m_panel);
    m_excelButton->setObjectName(u"ReportExcelButton"_s);
    for (QPushButton* b : {m_pdfButton, m_excelButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b, 1);
    }
    connect(m_pdfButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<ReportOutput> o = reportKinds()[m_kindIndex].outputs(m_period).pdf)
            run(*o);
    });
    connect(m_excelButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<ReportOutput> o = reportKinds()[m_kindIndex].outputs(m_period).xlsx)
            run(*o);
    });
    panelLayout->addLayout(buttons);
    m_runSpinner = new LiveSpinner(m_panel, 14);
    m_runSpinner->hide();

    row->addWidget(m_panel);
    m_stack->addWidget(content);
    m_stack->setCurrentIndex(0);
}

void ReportsPage::updateCards()
{
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards[i])
            m_cards[i]->setSelected(i == m_kindIndex);
}

void ReportsPage::updateSettings()
{
    const ReportKind& kind = reportKinds()[m_kindIndex];
    const AppColors c = AppColors::of(this);
    m_kindIcon->setPixmap(materialIcon(kind.icon, c.primary, 20).pixmap(20, 20));
    m_kindTitle->setText(kind.title);
    m_kindDescription->setText(kind.description);

    m_periodRow->setVisible(kind.periods.size() > 1);
    for (int i = 0; i < m_periodButtons.size(); ++i) {
        QToolButton* b = m_periodButtons[i];
        const bool used = i < kind.periods.size();
        b->setVisible(used);
        if (used) {
            b->setText(periodLabel(kind.periods[i].first));
            b->setChecked(kind.periods[i].first == m_period);
        }
    }

    const ReportOutputs outputs = kind.outputs(m_period);
    m_prev->setToolTip(previousTooltip(m_period));
    const std::optional<ReportOutput> shown = outputs.pdf ? outputs.pdf : outputs.xlsx;
    const QString text = shown ? periodText(*shown, m_date) : formatDmy(m_date);
    m_dateButton->setText(
        m_dateButton->fontMetrics().elidedText(text, Qt::ElideRight, std::max(60, m_dateButton->width() - 40)));
    m_dateButton->setToolTip(text);

    m_unitCard->setVisible(kind.has(ReportNeed::unit));
    QList<SelectorItem<QString>> units;
    for (const QString& u : m_units)
        units.append({u, u, QString()});
    m_unitCard->setItems(units);
    m_unitCard->setValue(m_unit.value_or(QString()));

    m_timeBox->setVisible(kind.has(ReportNeed::shift));
    m_byShift->setEnabled(!m_shifts.isEmpty());
    m_allDay->setChecked(!m_useShift);
    m_byShift->setChecked(m_useShift);
    m_shiftCard->setVisible(m_useShift);
    QList<SelectorItem<int>> shifts;
    int shiftIndex = -1;
    for (int i = 0; i < m_shifts.size(); ++i) {
        const Shift& s = m_shifts[i];
        shifts.append({i, s.name + u"  ("_s + hhmm(s.startMinute) + u" – "_s + hhmm(s.endMinute) + u")"_s, QString()});
        if (shiftIndex < 0 && m_shift && *m_shift == s)
            shiftIndex = i;
    }
    m_shiftCard->setItems(shifts);
    m_shiftCard->setValue(shiftIndex);
    m_noShift->setVisible(m_shifts.isEmpty());

    m_machineCard->setVisible(kind.has(ReportNeed::machine));
    QList<SelectorItem<QString>> machines;
    for (const QString& m : m_machines)
        machines.append({m, m, QString()});
    m_machineCard->setItems(machines);
    m_machineCard->setValue(m_machine.value_or(QString()));

    m_thresholdBox->setVisible(kind.has(ReportNeed::threshold));
    if (m_thresholdEdit->text() != m_threshold)
        m_thresholdEdit->setText(m_threshold);

    m_personBox->setVisible(kind.has(ReportNeed::person));
    QList<SelectorItem<qint64>> people;
    for (const Personel& p : matchingPeople())
        people.append({p.id.value_or(0), p.name, QString()});
    m_personCard->setItems(people);
    m_personCard->setValue(m_personId.value_or(-1));

    m_pdfButton->setVisible(outputs.pdf.has_value());
    m_excelButton->setVisible(outputs.xlsx.has_value());
    const bool busy = m_running.has_value();
    m_pdfButton->setEnabled(!busy);
    m_excelButton->setEnabled(!busy);
    const bool pdfRunning = busy && m_running == outputs.pdf;
    const bool xlsxRunning = busy && m_running == outputs.xlsx;
    m_pdfButton->setIcon(pdfRunning ? QIcon() : materialIcon(u"picture_as_pdf"_s, busy ? c.mutedText : kPdfRed, 18));
    m_excelButton->setIcon(xlsxRunning ? QIcon() : materialIcon(u"table_view"_s, busy ? c.mutedText : kXlsxGreen, 18));
    QPushButton* runningButton = pdfRunning ? m_pdfButton : xlsxRunning ? m_excelButton : nullptr;
    if (runningButton) {
        m_runSpinner->setParent(runningButton);
        m_runSpinner->move(14, (runningButton->height() - m_runSpinner->height()) / 2);
        m_runSpinner->show();
    } else {
        m_runSpinner->hide();
    }
}

void ReportsPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    PageFrame::changeEvent(event);
}

void ReportsPage::restyle()
{
    const AppColors c = AppColors::of(this);
    for (QLabel* t : m_groupTitles)
        setThemedStyleSheet(
            t,
            u"color: @mutedText; font-size: 12px; font-weight: 700; letter-spacing: 0.8px; padding: 4px 2px 0 2px;"_s);
    setThemedStyleSheet(
        m_panel,
        u"QWidget#ReportSettings { background: @surface; border: 1px solid @border; border-radius: 14px; }"
        "QLabel#ReportKindTitle { color: @text; font-size: 15px; font-weight: 700; }"
        "QLabel#ReportKindDescription, QLabel#ReportHint { color: @mutedText; font-size: 12px; }"
        "QLabel#ReportCaption { color: @mutedText; font-size: 11px; font-weight: 700; letter-spacing: 0.5px; }"
        "QFrame#ReportDivider { background: @border; }"
        "QWidget#ReportSegments { background: @pageBackground; border: 1px solid @border; border-radius: 9px; }"
        "QWidget#ReportSegments QToolButton { border: none; border-radius: 7px; padding: 6px 8px; color: @secondaryText; font-weight: 600; }"
        "QWidget#ReportSegments QToolButton:checked { background: @primary; color: white; }"
        "QWidget#ReportSegments QToolButton:disabled { color: @mutedText; }"
        "QLineEdit { background: @pageBackground; color: @text; border: 1px solid @border; border-radius: 8px; padding: 7px 9px; }"
        "QLineEdit:focus { border-color: @primary; }"
        "QPushButton#ReportDateButton { background: @pageBackground; color: @text; border: 1px solid @border; border-radius: 8px; padding: 7px 10px; font-weight: 600; }"
        "QPushButton#ReportDateButton:hover { border-color: @primary; }"
        "QPushButton#ReportPdfButton, QPushButton#ReportExcelButton { background: @pageBackground; color: @text; border: 1px solid @border; border-radius: 9px; padding: 8px 10px; font-weight: 700; }"
        "QPushButton#ReportPdfButton:hover, QPushButton#ReportExcelButton:hover { border-color: @primary; }"
        "QPushButton#ReportPdfButton:disabled, QPushButton#ReportExcelButton:disabled { color: @mutedText; }"_s);
    styleStepButtons(m_prev, m_next, c.pageBackground);
    m_dateButton->setIcon(materialIcon(u"calendar_today"_s, c.primary, 16));
    setThemedStyleSheet(m_kindIcon, u"background: @primary/14; border-radius: 9px;"_s);
    for (ReportCard* card : m_cards)
        if (card)
            card->update();
    updateSettings();
}

} // namespace talvoro
