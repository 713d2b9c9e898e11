/*
 * Runs the dialog's server work as coroutines that store their results in members and then have
 * the form redrawn from them. init fetches the basics, then starts the history and schedules the
 * first preview. Previews carry a number, so a late answer to an outdated question is dropped. The
 * assignment takes a snapshot of the form, saves a changed note first, then writes; a failure that
 * may have written something leads to a fresh read of preview and history.
 */
#include "ui/assign/assign_dialog.h"

#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/assign/assign_dialog_widgets.h"

#include <QPlainTextEdit>
#include <QTimer>

// What the assignment dialog reads and writes: the server's time, shifts and recent parts, the preview of the
// change, the machine's history, the note, and the run of the assignment itself.

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

UiTask AssignDialog::init()
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    const QString user = m_context.session().userName();
    try {
        const QDateTime server = co_await repo.serverNow();
        const QList<Shift> shifts = co_await repo.shifts(server.date());
        const QStringList recent = co_await repo.recentParts(user);
        // Members are set once all three reads have succeeded. A failure in any of them leaves
        // m_serverTime as it was, and without it redraw keeps the preset buttons disabled.
        m_recent = recent;
        m_serverTime = server;
        m_shiftStart = shiftStart(server, shifts);
        if (!m_segment) {
            // Without a shift start the shift preset has nothing to begin at, so it falls back to
            // today before the fields are filled.
            if (m_preset == AssignPreset::shift && !m_shiftStart)
                m_preset = AssignPreset::today;
            applyPreset(m_preset);
        } else {
            m_startField->setTextQuietly(rangeText(m_segment->start));
            m_endField->setTextQuietly(rangeText(m_segment->end));
        }
        if (showHistory())
            m_context.run(this, {}, loadHistory(server));
    } catch (const std::exception& e) {
        m_error = u"Veriler alınamadı: "_s + friendlyError(e);
        m_historyError = u"İş geçmişi alınamadı."_s;
    }
    m_initialized = true;
    rebuildRecent();
    rebuildHistory();
    redraw();
    schedulePreview(true);
    Q_EMIT initFinished();
}

UiTask AssignDialog::loadPreview(quint64 number)
{
    AssignRun reader = m_context.repository<AssignRun>();
    const AssignRequest req = request();
    // Filled machine by machine but published whole: if the third of three reads fails, the first
    // two are dropped as well.
    QHash<QString, QList<PartRun>> map;
    try {
        for (const AssignTarget& t : req.targets) {
            const QList<PartRun> runs = co_await reader.runsOf(t, req);
            map.insert(t.machineId, runs);
        }
    } catch (const std::exception& e) {
        if (!m_closed && number == m_previewNumber) {
            // A reread after a failed run keeps quiet about its own failure, so the run's error
            // stays on display.
            if (number != m_rereadNumber)
                m_error = u"Önizleme alınamadı: "_s + friendlyError(e);
            redraw();
        }
        co_return;
    }
    if (m_closed || number != m_previewNumber)
        co_return;
    m_preview = map;
    ++m_previewLoads;
    redraw();
    Q_EMIT previewFinished();
}

UiTask AssignDialog::loadHistory(QDateTime serverTime)
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    const int days = historyDays(m_context.session().rightsCode());
    // The window counts today as a day: with 7 days it starts at midnight six days back, with 1 at
    // today's midnight.
    const QDateTime from = QDateTime(serverTime.date(), QTime(0, 0)).addSecs(-qint64(days - 1) * 86400);
    const QString machine = m_targets.first().machineId;
    try {
        const QList<PartRun> runs = co_await repo.runs(machine, from, serverTime);
        if (m_closed)
            co_return;
        // Stored in reverse of the repository's order; rebuildHistory lists the rows as they stand
        // here.
        m_history = QList<PartRun>(runs.crbegin(), runs.crend());
    } catch (const std::exception& e) {
        if (m_closed)
            co_return;
        m_historyError = u"İş geçmişi alınamadı: "_s + friendlyError(e);
    }
    rebuildHistory();
    Q_EMIT historyFinished();
}

QCoro::Task<void> AssignDialog::saveNote()
{
    return m_context.run(this, {}, noteTask());
}

UiTask AssignDialog::noteTask()
{
    if (!m_part || busy())
        co_return;
    setBusy(true);
    m_error.reset();
    redraw();
    PartsRepository parts = m_context.repository<PartsRepository>();
    // saveNote gets a copy, so a failed save leaves m_part and its old note as they were.
    Part part = *m_part;
    const QString text = m_note->toPlainText().trimmed();
    try {
        co_await parts.saveNote(part, text);
        m_part = part;
        for (Part& p : m_parts)
            if (p.partId == part.partId)
                p.note = part.note;
    } catch (const std::exception& e) {
        m_error = u"Not kaydedilemedi: "_s + friendlyError(e);
    }
    setBusy(false);
    redraw();
    Q_EMIT noteFinished();
}

AssignRequest AssignDialog::request() const
{
    AssignRequest r;
    r.mode = mode();
    r.targets = m_targets;
    if (m_part)
        r.partId = m_part->partId;
    // When coeff() gives no value the request carries 1.0; a missing part, start or end leaves the
    // request's own default in place.
    r.coeff = coeff().value_or(1.0);
    if (const auto s = start())
        r.start = *s;
    if (const auto e = end())
        r.end = *e;
    r.segment = m_segment;
    r.alsoActive = m_alsoActive;
    r.userName = m_context.session().userName();
    r.rightsCode = m_context.session().rightsCode();
    return r;
}

QCoro::Task<void> AssignDialog::run()
{
    return m_context.run(this, {}, runTask());
}

UiTask AssignDialog::runTask()
{
    if (!canRun())
        co_return;
    const QPointer<AssignDialog> self(this);
    // Taken before the first wait, so what is written is what the form held when the button was
    // pressed.
    const AssignRequest req = request();
    const bool saveTheNote = canEditNote() && noteChanged();
    setBusy(true);
    m_error.reset();
    m_progress.reset();
    redraw();
    // The coroutine's own share keeps the writer alive until its account has been read.
    const std::shared_ptr<AssignRun> writer = m_writer;
    std::optional<QDateTime> stamp;
    std::optional<WriteHold> hold(m_context.holdWrites()); // the note and the run are one change for the close
    bool ran = false;
    bool wrote = false;
    try {
        if (saveTheNote) {
            PartsRepository parts = m_context.repository<PartsRepository>();
            Part part = *m_part;
            co_await parts.saveNote(part, m_note->toPlainText().trimmed());
            m_part = part;
            markWriteTried();
        }
        ran = true;
        stamp = co_await writer->run(req, progressTo(self));
    } catch (const std::exception& e) {
        // A note that failed leaves the last run's account behind: this press wrote none of it.
        const ChangeAccount account = ran ? writer->account() : ChangeAccount();
        const HoursLeft left = ran ? writer->hoursLeft() : HoursLeft();
        wrote = account.mayHaveWritten();
        if (wrote)
            markWriteTried(); // "Vazgeç" then has the page read what stands
        const QString reason = friendlyError(e);
        m_error = m_runFailure.set(ChangeKind::assignment, u"Atama yapılamadı: "_s + reason, reason, account, left);
    }
    // The hold ends before the dialog accepts or starts its rereads.
    hold.reset();
    setBusy(false);
    if (stamp) {
        m_stamp = stamp;
        Q_EMIT runFinished();
        accept();
        co_return;
    }
    if (wrote)
        readAgain();
    redraw();
    Q_EMIT runFinished();
}

void AssignDialog::readAgain()
{
    // The records are no longer what the preview and the history show: both are read anew, the failure's line stays.
    m_previewTimer->stop();
    // Raising the number outdates a preview still under way: if 7 is being read, this one becomes
    // 8 and the answer to 7 fails loadPreview's check.
    m_timerNumber = ++m_previewNumber;
    m_rereadNumber = m_previewNumber;
    m_preview.reset();
    if (mode() != AssignMode::active && !rangeError() && m_serverTime)
        m_context.run(this, {}, loadPreview(m_timerNumber));
    if (showHistory() && m_serverTime)
        m_context.run(this, {}, loadHistory(*m_serverTime));
}

void AssignDialog::showProgress(double share)
{
    // A share from 0 to 1; RecomputeLines::show turns 0.5 into 500 on the bar's scale of 1000.
    m_progress = share;
    redraw();
}

} // namespace talvoro
