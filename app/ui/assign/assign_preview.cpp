/*
 * Turns the input of an assignment dialog into its texts and decisions: the preview, whether the
 * action may run, its label, range errors and preset bounds. The functions keep no state between
 * calls; the result follows from the arguments. For past records, assignChanges is the common
 * base: it groups the runs that would get another part, and the summary, the count, the button
 * label and the run check all derive from it, so their numbers agree. In active mode the record
 * preview plays no part.
 */
#include "ui/assign/assign_preview.h"

#include "core/count_coeff.h"
#include "core/turkish.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A run's coefficient as the user reads it: records without one weigh nothing, so 0.
double shownCoeff(const PartRun& run)
{
    return run.coeff.value_or(0.0);
}

// With no part chosen yet no run matches, so each run counts as one to change. The coefficient is
// not compared: a run of the chosen part counts as already done even if its coefficient differs.
bool isChosen(const PartRun& run, const std::optional<QString>& partId)
{
    return partId && run.partId == *partId;
}

// A preview not yet there and a machine without an entry both give an empty list. Callers that
// must tell "still calculating" from "no records" have to test in.preview themselves.
QList<PartRun> runsOfTarget(const AssignPreviewInput& in, const AssignTarget& t)
{
    return in.preview ? in.preview->value(t.machineId) : QList<PartRun>();
}

qint64 changedOf(const QList<PartRun>& runs, const std::optional<QString>& partId)
{
    qint64 n = 0;
    for (const auto& entry : assignChanges(runs, partId))
        n += entry.second;
    return n;
}

// Linear search instead of a map, so the entries stay in the order in which their labels first
// appeared.
void addTo(QList<std::pair<QString, qint64>>& list, const QString& label, qint64 n)
{
    for (auto& entry : list) {
        if (entry.first == label) {
            entry.second += n;
            return;
        }
    }
    list.append({label, n});
}

QString newLabel(const AssignPreviewInput& in)
{
    return withCoeff(in.partId.value_or(QString()), in.coeff);
}

// Builds one line per target, then a coefficient warning and the number of hourly summaries, each
// of these two only if it applies. Example: with part B chosen, runs A 30, B 10 and A 5 give
// changed = 35 and kept = 10, so the line names 35 records to change, lists A → 35 and adds that
// 10 are already B.
QString summaryLines(const AssignPreviewInput& in)
{
    QStringList lines;
    const QString label = newLabel(in);
    for (const AssignTarget& t : in.targets) {
        const QList<PartRun> runs = runsOfTarget(in, t);
        const qint64 changed = changedOf(runs, in.partId);
        qint64 kept = 0;
        for (const PartRun& r : runs)
            if (isChosen(r, in.partId))
                kept += r.rowCount;
        // The machine name is needed only to tell several targets apart.
        const QString prefix = in.targets.size() >= 2 ? t.machineText + u": "_s : QString();
        if (changed > 0) {
            QStringList list;
            for (const auto& [old, n] : assignChanges(runs, in.partId))
                list.append(old + u" → "_s + QString::number(n));
            QString line = prefix + QString::number(changed) + u" parça kaydı "_s + label + u" olacak ("_s
                + list.join(u", "_s) + u')';
            if (kept >= 1)
                line += u"; "_s + QString::number(kept) + u" kayıt zaten "_s + label;
            lines.append(line + u'.');
        } else if (kept == 0) {
            lines.append(prefix + u"Bu aralıkta kayıt yok."_s);
        } else {
            lines.append(prefix + u"Bu aralıktaki "_s + QString::number(kept) + u" kayıt zaten "_s + label + u'.');
        }
    }
    // Records of other parts whose coefficient the re-coding replaces. Records without a coefficient weigh nothing
    // in the summaries: they read ×0, as in the coefficient dialog, and the re-coding gives them the new one too.
    QList<std::pair<double, qint64>> coeffs;
    QList<std::pair<QDateTime, QDateTime>> spans;
    for (const AssignTarget& t : in.targets) {
        for (const PartRun& r : runsOfTarget(in, t)) {
            if (isChosen(r, in.partId))
                continue;
            // Taken before the coefficient test below, because a run that gets a new part needs
            // its hours recalculated even when its coefficient stays the same. Runs already on the
            // chosen part add no span.
            spans.append({r.start, r.end});
            const double k = shownCoeff(r);
            if (!in.coeff || k == *in.coeff)
                continue;
            bool found = false;
            // Sums records per old coefficient across all targets. Runs of 30 and 20 records at
            // 1.5 and one of 5 without a coefficient, with 2 as the new value, give the pairs
            // (1.5, 50) and (0, 5).
            for (auto& c : coeffs)
                if (c.first == k) {
                    c.second += r.rowCount;
                    found = true;
                }
            if (!found)
                coeffs.append({k, r.rowCount});
        }
    }
    if (in.coeff && !coeffs.isEmpty()) {
        QStringList parts;
        for (const auto& [k, n] : coeffs)
            parts.append(QString::number(n) + u" kaydın katsayısı ×"_s + formatCoeff(k));
        lines.append(u"Dikkat: "_s + parts.join(u", "_s) + u"; hepsi ×"_s + formatCoeff(*in.coeff) + u" olacak."_s);
    }
    const QList<QDateTime> hours = hoursOf(spans);
    if (!hours.isEmpty())
        lines.append(QString::number(hours.size()) + u" saatlik özet yeniden hesaplanacak."_s);
    return lines.join(u'\n');
}

} // namespace

QString runLabel(const PartRun& run)
{
    return run.partId.isEmpty() ? u"(boş)"_s : withCoeff(run.partId, shownCoeff(run));
}

// Grouping is by label, which includes the coefficient, so one part recorded with two coefficients
// can give two entries. Runs without a part are gathered under "(boş)".
QList<std::pair<QString, qint64>> assignChanges(const QList<PartRun>& runs, const std::optional<QString>& partId)
{
    QList<std::pair<QString, qint64>> out;
    for (const PartRun& r : runs)
        if (!isChosen(r, partId))
            addTo(out, runLabel(r), r.rowCount);
    return out;
}

// Returns 0 both for a missing preview and for one without changes; the label and run checks
// therefore look at in.preview as well.
qint64 assignChangeCount(const AssignPreviewInput& in)
{
    if (!in.preview)
        return 0;
    qint64 n = 0;
    for (const AssignTarget& t : in.targets)
        n += changedOf(runsOfTarget(in, t), in.partId);
    return n;
}

bool assignWritesActive(const AssignPreviewInput& in)
{
    switch (in.mode) {
    case AssignMode::segment:
        return false;
    case AssignMode::range:
        return in.alsoActive;
    case AssignMode::active:
        return true;
    }
    return false;
}

// Active mode needs no range or preview, so it returns before those checks. For past records, zero
// changes still allow a run if the active part is written too or summary hours are pending.
bool assignCanRun(const AssignPreviewInput& in)
{
    if (in.busy || !in.partId || !in.serverTimeKnown || !in.coeff)
        return false;
    if (in.mode == AssignMode::active)
        return true;
    if (in.rangeError || !in.preview)
        return false;
    return assignChangeCount(in) > 0 || assignWritesActive(in) || in.pendingHours;
}

QString assignActionLabel(const AssignPreviewInput& in)
{
    if (in.mode == AssignMode::active) {
        if (in.targets.size() <= 1)
            return u"Aktif işi değiştir"_s;
        return QString::number(in.targets.size()) + u" makinanın aktif işini değiştir"_s;
    }
    const qint64 n = assignChangeCount(in);
    // Tested before the pending hours: when no record changes but the active part does, the label
    // names that visible effect.
    if (in.preview && n == 0 && assignWritesActive(in))
        return u"Aktif işi değiştir"_s;
    if (!in.preview)
        return u"Kayıtları güncelle"_s;
    if (n == 0 && in.pendingHours)
        return u"Özetleri yeniden hesapla"_s;
    return QString::number(n) + u" kaydı güncelle"_s;
}

// The second value is true for a range error and for a preview that changes at least one record,
// otherwise false.
PreviewText assignPreviewText(const AssignPreviewInput& in)
{
    if (!in.partId)
        return {u"Listeden atanacak iş kodunu seçin."_s, false};
    if (in.mode == AssignMode::range && in.rangeError)
        return {*in.rangeError, true};
    if (in.mode != AssignMode::active) {
        if (!in.preview)
            return {u"Etkilenecek kayıtlar hesaplanıyor..."_s, false};
        return {summaryLines(in), assignChangeCount(in) > 0};
    }
    QStringList lines;
    const QString label = newLabel(in);
    for (const AssignTarget& t : in.targets) {
        const QString old = t.activePartId.isEmpty() ? u"(iş yok)"_s : withCoeff(t.activePartId, t.activeCoeff);
        lines.append(t.machineText + u": "_s + old + u" → "_s + label);
    }
    return {lines.join(u'\n'), false};
}

// The first failing check decides the message. Both ends are tested for presence before they are
// dereferenced. Equal start and end pass, as does a start exactly at minDate; without latestEnd
// the end may lie in the future.
std::optional<QString> rangeErrorOf(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                    const QDateTime& minDate, const QString& tooFarBack,
                                    const std::optional<QDateTime>& latestEnd)
{
    if (!start)
        return u"Başlangıç okunamadı. Örnek: 07:30, dün 17:30, 24.11 07:30"_s;
    if (!end)
        return u"Bitiş okunamadı. Örnek: 07:30, dün 17:30, 24.11 07:30"_s;
    if (*start > *end)
        return u"Başlangıç zamanı bitişten sonra olamaz."_s;
    if (*start < minDate)
        return tooFarBack;
    if (latestEnd && *end > *latestEnd)
        return u"Bitiş zamanı ileri bir tarih olamaz."_s;
    return std::nullopt;
}

QString assignTooFarBack(const QString& rightsCode)
{
    return u"En fazla "_s + QString::number(assignDaysBack(rightsCode)) + u" gün geriye atama yapabilirsiniz."_s;
}

// No value means there are no bounds to set: active mode has no range, and custom keeps fields
// that can be read. Otherwise custom falls back to the last hour, so at 10:20 it gives 09:20 to
// 10:20. An unknown shift start falls back to midnight.
std::optional<std::pair<QDateTime, QDateTime>> presetBounds(AssignPreset preset, const QDateTime& now,
                                                            const std::optional<QDateTime>& shiftStart,
                                                            bool bothFieldsReadable)
{
    const QDateTime midnight(now.date(), QTime(0, 0));
    switch (preset) {
    case AssignPreset::active:
        return std::nullopt;
    case AssignPreset::shift:
        return std::make_pair(shiftStart.value_or(midnight), now);
    case AssignPreset::today:
        return std::make_pair(midnight, now);
    case AssignPreset::lastHour:
        return std::make_pair(now.addSecs(-3600), now);
    case AssignPreset::custom:
        if (bothFieldsReadable)
            return std::nullopt;
        return std::make_pair(now.addSecs(-3600), now);
    }
    return std::nullopt;
}

QString presetLabel(AssignPreset preset, const std::optional<QDateTime>& shiftStart)
{
    switch (preset) {
    case AssignPreset::active:
        return u"Şu andan itibaren"_s;
    case AssignPreset::shift:
        if (!shiftStart)
            return u"Vardiya başından"_s;
        return u"Vardiya başından ("_s + shiftStart->toString(u"HH:mm"_s) + u')';
    case AssignPreset::today:
        return u"Bugün"_s;
    case AssignPreset::lastHour:
        return u"Son 1 saat"_s;
    case AssignPreset::custom:
        return u"Özel aralık"_s;
    }
    return {};
}

// Allows five minutes of slack: at 14:00 an end of 13:55 still counts as reaching the present,
// 13:54 does not. Later ends count too, a missing one does not.
bool alsoActiveFor(const std::optional<QDateTime>& end, const QDateTime& now)
{
    return end && *end >= now.addSecs(-300);
}

QString assignDialogTitle(const QList<AssignTarget>& targets, bool segment)
{
    if (segment)
        return u"Bölümün iş kodunu değiştir"_s;
    if (targets.size() == 1)
        return targets.first().machineText + u" makinasına iş ata"_s;
    return QString::number(targets.size()) + u" makinaya iş ata"_s;
}

QString firstCoeffText(const QList<AssignTarget>& targets)
{
    double k = 1.0;
    if (!targets.isEmpty()) {
        k = targets.first().activeCoeff;
        // One differing value resets k to 1, and it stays 1 for the rest of the loop: 1.5 and 1.5
        // give 1.5, while 1.5, 2 and 1.5 give 1.
        for (const AssignTarget& t : targets)
            if (t.activeCoeff != k)
                k = 1.0;
    }
    return formatCoeff(k);
}

QString historyTitle(int days)
{
    if (days == 1)
        return u"MAKİNANIN İŞLERİ · BUGÜN"_s;
    return u"MAKİNANIN İŞLERİ · SON "_s + QString::number(days) + u" GÜN"_s;
}

} // namespace talvoro
