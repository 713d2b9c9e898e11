/*
 * Builds the maintenance page and drives its runs. A press goes through start to the coroutine
 * run, which reads the server's time, works out the steps, asks for confirmation, repairs the
 * hello records and then recomputes the summaries step by step. The state lives in the members
 * (m_running, m_asking, m_stopRequested, m_progress, m_message), and refresh redraws the widgets
 * from it, so a change of state is followed by a call of refresh. A stop is just a flag that the
 * loop looks at between steps.
 */
#include "ui/maintenance/maintenance_page.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/maintenance_repository.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kPanelWidth = 560;

QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

MaintenancePage::MaintenancePage(PageContext context, QWidget* parent)
    : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"MaintenancePage"_s);
    const QDate today = Clock::today();
    // Kept as the first day of the month, the same form as the entries of maintenanceMonths, so
    // the month's card can match it to one of them.
    m_selectedMonth = QDate(today.year(), today.month(), 1);
    const AppColors colors = AppColors::of(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Main panel.
    auto* main = new QWidget();
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(12);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(10);
    auto* icon = new QLabel(main);
    setThemedPixmap(icon, u"build"_s, u"@primary"_s, 22);
    heading->addWidget(icon);
    heading->addWidget(boldLabel(u"Bakım"_s, 15, main));
    heading->addStretch();
    mainLayout->addLayout(heading);
    auto* explain = new QLabel(
        u"Seçilen dönemde makinaların eksik hello (açık) kayıtlarını tamamlar, ardından raporların ve grafiklerin "
        u"kullandığı saatlik özetleri yeniden hesaplar. Parça kayıtları değişmez. Rapor ya da grafik ham kayıtlarla "
        u"uyuşmuyorsa kullanın; uzun dönemler birkaç dakika sürebilir."_s,
        main);
    explain->setWordWrap(true);
    QFont small = explain->font();
    small.setPixelSize(13);
    explain->setFont(small);
    setThemedStyleSheet(explain, u"color: @mutedText;"_s);
    mainLayout->addWidget(explain);

    auto* buttonsBox = new QWidget(main);
    auto* wrap = new WrapLayout(buttonsBox, 8);
    for (MaintenanceRange range :
         {MaintenanceRange::today, MaintenanceRange::yesterday, MaintenanceRange::week, MaintenanceRange::month}) {
        auto* button = new QPushButton(maintenanceRangeLabel(range), buttonsBox);
        styleFilledButton(button);
        // The returned task is dropped on purpose: the context runs it with this page as its
        // owner, and the outcome reaches the user through m_message.
        connect(button, &QPushButton::clicked, this, [this, range] { (void)start(range); });
        wrap->addWidget(button);
        // Keyed by the period's number, for periodButton to find it and for refresh to switch the
        // buttons together.
        m_buttons.insert(int(range), button);
    }
    mainLayout->addWidget(buttonsBox);

    auto* monthRow = new QHBoxLayout();
    monthRow->setSpacing(12);
    // Starts without items; the refresh at the end of the constructor fills in the months.
    m_monthCard = new SelectorCard<QDate>(
        u"Ay"_s, u"calendar_month"_s, m_selectedMonth, {}, [this](const QDate& month) { setSelectedMonth(month); },
        main);
    m_monthCard->setMinimumWidth(240);
    monthRow->addWidget(m_monthCard);
    auto* monthButton = new QPushButton(maintenanceRangeLabel(MaintenanceRange::selectedMonth), main);
    styleFilledButton(monthButton);
    // As high as the month's card beside it, on one centre line: the row reads as one control and its action.
    monthButton->setFixedHeight(m_monthCard->sizeHint().height());
    connect(monthButton, &QPushButton::clicked, this, [this] { (void)start(MaintenanceRange::selectedMonth); });
    m_buttons.insert(int(MaintenanceRange::selectedMonth), monthButton);
    monthRow->addWidget(monthButton);
    monthRow->addStretch();
    mainLayout->addLayout(monthRow);

    auto* mainPanel = new HoverPanel(main, QMargins(20, 18, 20, 18));
    mainPanel->setFixedWidth(kPanelWidth);
    column->addWidget(mainPanel);

    // Progress panel.
    auto* progress = new QWidget();
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(10);
    m_messageLabel = new QLabel(progress);
    m_messageLabel->setWordWrap(true);
    // The message can carry an error's text, which must not be read as markup.
    m_messageLabel->setTextFormat(Qt::PlainText);
    progressLayout->addWidget(m_messageLabel);
    // Holds the title, percentage, bar and stop button in one widget, so refresh can swap them for
    // the message in one go.
    m_runBox = new QWidget(progress);
    auto* runLayout = new QVBoxLayout(m_runBox);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    m_title = boldLabel({}, 14, m_runBox);
    m_percent = boldLabel({}, 14, m_runBox);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_percent);
    runLayout->addLayout(titleRow);
    m_bar = new QProgressBar(m_runBox);
    // Thousandths rather than percent, so the bar moves smoothly over many steps; refresh scales
    // the progress to match.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    setThemedStyleSheet(m_bar,
                        u"QProgressBar { background: @primary/18; border: none; border-radius: 4px; }"
                        "QProgressBar::chunk { background: @primary; border-radius: 4px; }"_s);
    runLayout->addWidget(m_bar);
    auto* stopRow = new QHBoxLayout();
    stopRow->addStretch();
    m_stop = new QPushButton(u"Durdur"_s, m_runBox);
    setThemedIcon(m_stop, u"stop"_s, u"@text"_s, 18);
    connect(m_stop, &QPushButton::clicked, this, &MaintenancePage::requestStop);
    stopRow->addWidget(m_stop);
    runLayout->addLayout(stopRow);
    progressLayout->addWidget(m_runBox);
    m_progressPanel = new HoverPanel(progress, QMargins(20, 16, 20, 16));
    m_progressPanel->setFixedWidth(kPanelWidth);
    column->addWidget(m_progressPanel);
    column->addStretch();

    // The flag passed in is ignored because refresh asks the context for the connection itself.
    m_context.onConnectionChanged(this, [this](bool) { refresh(); });
    refresh();
}

MaintenancePage::~MaintenancePage()
{
    // The shell closes this page when the connection drops; the run ends at its next await without a word, so the
    // user learns here where it stopped.
    if (m_running) {
        // Read now, to tell a dropped connection from a page closed for another reason; just the
        // first has a failure text to show.
        const bool lost = !m_context.connected();
        m_context.showMessage(
            maintenanceCutNotice(lost, lost ? friendlyErrorText(DbStateError(kConnectionLost)) : QString(), m_stepAt));
    }
}

QWidget* MaintenancePage::progressPanel() const
{
    return m_progressPanel;
}

void MaintenancePage::setSelectedMonth(const QDate& month)
{
    // Callers may pass any day of the month.
    m_selectedMonth = QDate(month.year(), month.month(), 1);
    refresh();
}

void MaintenancePage::requestStop()
{
    if (!m_running)
        return;
    // Nothing is interrupted: the step under way finishes, and run sees the flag before it begins
    // the next one.
    m_stopRequested = true;
    refresh();
}

QCoro::Task<void> MaintenancePage::start(MaintenanceRange range)
{
    return m_context.run(this, {}, run(range));
}

UiTask MaintenancePage::run(MaintenanceRange range)
{
    // One run at a time (the buttons are disabled meanwhile), and one question: a second press while the first one
    // reads the time or asks (a double click while the server is slow to answer) would ask again and run twice.
    if (m_running || m_asking)
        co_return;
    // Set before the first co_await, since a second press can arrive as soon as this coroutine is
    // suspended. Each way out below has to clear it, or the buttons would do nothing from then on.
    m_asking = true;
    MaintenanceRepository repo = m_context.repository<MaintenanceRepository>();
    std::optional<QDateTime> now;
    std::optional<QString> failure;
    try {
        now = co_await repo.serverNow();
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (!now) {
        m_asking = false;
        m_message = u"Bakım yapılamadı: "_s + failure.value_or(QString());
        refresh();
        co_return;
    }
    // The server's date decides what today is, so a wrong clock on this computer does not shift
    // the period.
    const DaySpan span = maintenanceSpan(range, now->date(), m_selectedMonth);
    const QList<MaintenanceStep> steps = maintenanceSteps(span.first, span.last, *now);
    // Happens for today in the first hour after midnight, when no hour has ended yet.
    if (steps.isEmpty()) {
        m_asking = false;
        m_message = u"Bu dönemde tamamlanmış saat yok."_s;
        refresh();
        co_return;
    }
    bool yes = false;
    try {
        yes = co_await askConfirm(this, u"Bakımı başlat"_s, maintenanceConfirmText(span.first, span.last, steps),
                                  u"Başlat"_s, false);
    } catch (const std::exception&) {
        m_asking = false;
        // Passed on to the context's runner once the flag is cleared; this failure does not go
        // into m_message.
        throw;
    }
    m_asking = false;
    if (!yes)
        co_return;

    // From here the destructor reports a cut-off run from m_stepAt, so both are set together with
    // no co_await between them.
    m_running = range;
    m_stepAt = steps.first();
    m_hourly = hasHourSteps(steps);
    m_stopRequested = false;
    m_progress = 0;
    // An earlier result must not stay behind, since the outcome of this run is told by the same
    // member.
    m_message.reset();
    refresh();
    // The hello repair counts as one call beside the steps: three days make four calls, so the bar
    // stands at 25 % after the repair and at 50 % after the first day.
    const qsizetype calls = steps.size() + 1;
    qsizetype finished = 0;
    // The close of the window waits for the run (or asks), not only for the step under way.
    std::optional<WriteHold> hold(m_context.holdWrites());
    try {
        co_await repo.repairHello(span.first, span.last);
        finished = 1;
        m_progress = double(finished) / double(calls);
        refresh();
        for (const MaintenanceStep& step : steps) {
            // The pause returns control to the event loop, so a press on the stop button is
            // handled. The flag is tested after it, so a press during the pause still counts.
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
            if (m_stopRequested)
                break;
            // Set before the call, so that a page closed while it waits names this step and not
            // the one before.
            m_stepAt = step;
            co_await repo.combinedMaintenance(step.day, step.hour);
            ++finished;
            m_progress = double(finished) / double(calls);
            refresh();
        }
        // Fewer calls than planned means the loop was left by a stop. A stop pressed during the
        // last step has nothing left to skip, and the run is told as completed.
        m_message = finished < calls ? u"Bakım durduruldu."_s : u"Bakım tamamlandı."_s;
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (failure)
        m_message = u"Bakım yapılamadı: "_s + *failure;
    // Released explicitly once the last write is over, rather than whenever the coroutine's frame
    // goes.
    hold.reset();
    // Cleared before refresh, which then shows the message in place of the bar and opens the
    // buttons again.
    m_running.reset();
    refresh();
}

void MaintenancePage::refresh()
{
    const bool idle = !m_running;
    const bool connected = m_context.connected();
    // Looping over a const view keeps the shared hash from detaching, that is, from being copied.
    for (QPushButton* button : std::as_const(m_buttons))
        button->setEnabled(idle && connected);

    QList<SelectorItem<QDate>> items;
    // Built again at each refresh, so a page left open into a new month offers that month too.
    for (const QDate& month : maintenanceMonths(Clock::today()))
        items.append({month, maintenanceMonthLabel(month), {}});
    m_monthCard->setItems(items);
    m_monthCard->setValue(m_selectedMonth);
    // Closed during a run because the run's title names m_selectedMonth.
    m_monthCard->setEnabled(idle);

    // Stays visible after a run for as long as there is a result to read, and is hidden before the
    // first one.
    m_progressPanel->setVisible(m_running || m_message);
    m_messageLabel->setVisible(idle);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_runBox->setVisible(!idle);
    // The title needs the running period, so these widgets are touched just during a run;
    // otherwise their box is hidden.
    if (m_running) {
        m_title->setText(maintenanceRunTitle(*m_running, m_selectedMonth));
        m_percent->setText(maintenanceProgressText(m_progress));
        m_bar->setValue(int(m_progress * 1000));
        m_stop->setEnabled(!m_stopRequested);
        // After a stop request the text tells what is still being waited for: the end of the hour
        // or of the day, as m_hourly says.
        m_stop->setText(!m_stopRequested ? u"Durdur"_s
                            : m_hourly   ? u"Saat bitince duracak"_s
                                         : u"Gün bitince duracak"_s);
    }
}

} // namespace talvoro
