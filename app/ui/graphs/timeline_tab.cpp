/*
 * Shows one day's working timelines for a machine type, with summary tiles above and the stop
 * notes marked on the lanes. A load reads the timelines first and the notes second, stores both in
 * members and then redraws; redraw is the one place that turns those members into what is visible.
 * A click on the timeline opens the notes dialog, and after a change the notes alone are read
 * again. Timelines and notes fail separately: without timelines the error page is shown, while
 * without notes the timelines stay on view but cannot be clicked.
 */
#include "ui/graphs/timeline_tab.h"

#include "core/calendar.h"
#include "core/friendly_error.h"
#include "data/stop_notes_repository.h"
#include "data/work_timelines.h"
#include "ui/graphs/stat_tile.h"
#include "ui/graphs/stop_notes_dialog.h"
#include "ui/graphs/working_timeline.h"
#include "ui/widgets/live_spinner.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// fetchDayNotes fills exactly one of the two. An empty hash means the day has no notes, whereas no
// hash means they could not be read, and redraw treats these cases differently.
struct DayNotes {
    std::optional<QHash<QString, QList<StopNote>>> byMachine;
    std::optional<QString> error;
};

// The day's notes grouped by machine, each list by start; a failure becomes the text shown under the title.
QCoro::Task<DayNotes> fetchDayNotes(StopNotesRepository repo, QDateTime day)
{
    DayNotes out;
    try {
        const QList<StopNote> notes = co_await repo.forDay(day);
        QHash<QString, QList<StopNote>> byMachine;
        for (const StopNote& n : notes)
            byMachine[n.machineId].append(n);
        out.byMachine = std::move(byMachine);
    } catch (const std::exception& e) {
        // Caught here so that a failed notes read does not fail the whole load: loadBody goes on
        // and still shows the timelines.
        out.error = u"Duruş açıklamaları yüklenemedi: "_s + friendlyError(e);
    }
    co_return out;
}

// The small tinted square with the tab's icon at the start of the title line.
class TitleIcon : public QWidget {
public:
    explicit TitleIcon(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looked up at each paint instead of being stored, so the icon takes the colours in force
        // at that moment.
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(colors.primary, 0.16));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.setPen(colors.primary);
        p.setFont(iconFont(18));
        p.drawText(rect(), Qt::AlignCenter, iconGlyph(u"timeline"_s));
    }
};

QWidget* noDataView(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    auto* icon = new QLabel(w);
    icon->setFont(iconFont(48));
    icon->setText(iconGlyph(u"bar_chart"_s));
    icon->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(icon, u"color: @mutedText;"_s);
    v->addWidget(icon);
    auto* text = new QLabel(u"Bu tarih için üretim kaydı yok."_s, w);
    text->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(text, u"color: @mutedText;"_s);
    v->addWidget(text);
    v->addStretch();
    return w;
}

} // namespace

TimelineTab::TimelineTab(PageContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    m_statRow = new StatRow({}, this);
    outer->addWidget(m_statRow);

    auto* body = new QWidget();
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(6);
    m_titleRow = new QWidget(body);
    auto* tr = new QHBoxLayout(m_titleRow);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(10);
    tr->addWidget(new TitleIcon(m_titleRow));
    // A long machine type ends in an ellipsis, whole as the tooltip, instead of widening the page past its window.
    m_title = new ElidedLabel(QString(), m_titleRow);
    // Shown literally, so a machine type containing characters such as "<" is not read as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    QFont tf = m_title->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    tr->addWidget(m_title, 1);
    bv->addWidget(m_titleRow);
    m_hint = new QLabel(body);
    m_hint->setTextFormat(Qt::PlainText);
    QFont hf = m_hint->font();
    hf.setPixelSize(12);
    m_hint->setFont(hf);
    m_hint->setWordWrap(true);
    bv->addWidget(m_hint);
    bv->addSpacing(6);

    // The order in which pages are added fixes their indexes, which redraw uses as plain numbers:
    // 0 spinner, 1 error, 2 no data, 3 timeline. Inserting a page in between means changing redraw
    // too.
    m_stack = new QStackedWidget(body);
    auto* spinnerPage = new QWidget(m_stack);
    auto* sv = new QVBoxLayout(spinnerPage);
    sv->addStretch();
    sv->addWidget(new LiveSpinner(spinnerPage), 0, Qt::AlignCenter);
    sv->addStretch();
    m_stack->addWidget(spinnerPage);
    m_errorLabel = new QLabel(m_stack);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_stack->addWidget(m_errorLabel);
    m_stack->addWidget(noDataView(m_stack));
    m_timeline = new WorkingTimeline(m_stack);
    m_stack->addWidget(m_timeline);
    bv->addWidget(m_stack, 1);

    m_panel = new HoverPanel(body, QMargins(20, 16, 20, 16), 14, std::nullopt, this);
    outer->addWidget(m_panel, 1);
    // Has to come last, since redraw touches the title, hint, stack and stat row created above.
    redraw();
}

QCoro::Task<void> TimelineTab::load(std::optional<QString> machineType, QDateTime day)
{
    return m_context.run(this, u"Grafik verisi alınamadı"_s, loadBody(std::move(machineType), std::move(day)),
                         &m_loads);
}

UiTask TimelineTab::loadBody(std::optional<QString> machineType, QDateTime day)
{
    // Set and drawn before the first co_await, so the spinner is up while the queries run and an
    // earlier error is gone.
    m_loading = true;
    m_error.reset();
    redraw();
    QList<MachineTimeline> result;
    std::optional<QString> failure;
    // Without a machine type no timelines are queried; the result stays an empty list and ends on
    // the no-data page.
    if (machineType) {
        WorkTimelinesRepository repo = m_context.repository<WorkTimelinesRepository>();
        try {
            result = co_await repo.ofType(*machineType, day);
        } catch (const std::exception& e) {
            failure = u"Grafik verisi alınamadı: "_s + friendlyError(e);
        }
    }
    m_type = machineType;
    m_day = day;
    if (failure) {
        // The old timelines stay; the error hides them until the next load.
        m_error = failure;
        m_loading = false;
        redraw();
        // Sent on the failure path too, so whoever waits for the load is told in both cases, and
        // after redraw, when the page is already up to date.
        Q_EMIT loadFinished();
        co_return;
    }
    m_timelines = std::move(result);
    StopNotesRepository notesRepo = m_context.repository<StopNotesRepository>();
    // m_loading stays true during this second wait. If openNotesBody redraws in the meantime, the
    // spinner remains instead of the new timelines appearing with the previous notes.
    const DayNotes notes = co_await fetchDayNotes(notesRepo, day);
    m_notes = notes.byMachine;
    m_notesError = notes.error;
    m_loading = false;
    redraw();
    Q_EMIT loadFinished();
}

// Takes its arguments by value because the coroutine runs on after the click handler has returned,
// and a load may replace m_timelines while the dialog is open.
QCoro::Task<void> TimelineTab::openNotes(MachineTimeline timeline, std::optional<SegmentSpan> span,
                                         QList<NoteMatch> matches)
{
    return m_context.run(this, u""_s, openNotesBody(std::move(timeline), std::move(span), std::move(matches)));
}

UiTask TimelineTab::openNotesBody(MachineTimeline timeline, std::optional<SegmentSpan> span, QList<NoteMatch> matches)
{
    // Kept as a copy, since a load can change m_day while the dialog is open. The dialog and the
    // reading afterwards must both use the day that was clicked.
    const QDateTime day = m_day;
    const bool changed =
        co_await showStopNotes(m_context, this, day, timeline.machineId, timeline.machineText, matches, span);
    if (!changed)
        co_return;
    // Not guarded by the load sequence: the one statement queue hands a later load's notes back after these.
    StopNotesRepository notesRepo = m_context.repository<StopNotesRepository>();
    const DayNotes notes = co_await fetchDayNotes(notesRepo, day);
    // The tab has moved to another day in the meantime, so these notes no longer belong to the
    // timelines it holds and are dropped.
    if (day != m_day)
        co_return;
    m_notes = notes.byMachine;
    // A failed reading also replaces the old notes: m_notes becomes empty, the hint turns into the
    // error text and the lanes stop taking clicks.
    m_notesError = notes.error;
    redraw();
    Q_EMIT notesReloaded();
}

QList<TimelineTile> TimelineTab::stats() const
{
    return m_timelines ? WorkingTimeline::stats(*m_timelines) : QList<TimelineTile>{};
}

QString TimelineTab::titleText() const
{
    return m_type.value_or(QString()) + u"  •  "_s + formatDmy(m_day) + u"  •  Çalışma Grafiği"_s;
}

// An error from reading the notes takes the place of the usual instruction. With no timelines
// there is nothing to click, so the text is empty.
QString TimelineTab::hintText() const
{
    if (!m_timelines || m_timelines->isEmpty())
        return {};
    return m_notesError.value_or(u"Duruş açıklaması eklemek için kırmızı (bekliyor) bölümlere tıklayın."_s);
}

int TimelineTab::contentIndex() const
{
    return m_stack->currentIndex();
}

void TimelineTab::redraw()
{
    const bool any = m_timelines && !m_timelines->isEmpty();
    // The order of the checks matters, because m_timelines survives both a new load and a failed
    // one. Loading and error must be ruled out before the list is looked at, or old timelines
    // would be shown as current.
    if (m_loading) {
        m_stack->setCurrentIndex(0);
    } else if (m_error) {
        m_errorLabel->setText(*m_error);
        m_stack->setCurrentIndex(1);
    } else if (!any) {
        m_stack->setCurrentIndex(2);
    } else {
        m_stack->setCurrentIndex(3);
        const bool withNotes = m_notes.has_value();
        // Without the day's notes it is unknown what a span already has, so an empty handler is
        // passed instead of one that would open the dialog with missing matches.
        m_timeline->setData(
            *m_timelines, m_day, m_notes,
            withNotes ? OpenNotesHandler([this](const MachineTimeline& t, const std::optional<SegmentSpan>& span,
                                                const QList<NoteMatch>& matches) { openNotes(t, span, matches); })
                      : OpenNotesHandler());
    }
    // The title also stays on the no-data page, to say which type and day were empty, while the
    // hint and the stat row need at least one timeline.
    const bool content = !m_loading && !m_error;
    m_titleRow->setVisible(content);
    m_title->setText(titleText());
    m_hint->setVisible(content && any);
    m_hint->setText(hintText());
    // Set at every redraw, so the danger colour goes back to muted once the notes have been read
    // successfully.
    setThemedStyleSheet(m_hint, u"color: %1;"_s.arg(m_notesError ? u"@danger"_s : u"@mutedText"_s));
    const QList<TimelineTile> tiles = stats();
    m_statRow->setVisible(content && any);
    m_statRow->setTiles(tiles);
}

} // namespace talvoro
