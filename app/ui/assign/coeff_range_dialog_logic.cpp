/*
 * Works out what a new coefficient would do to past blocks of a part, and words it for the user in
 * Turkish. Blocks are grouped by part first; the blocks of the chosen part then feed a count of
 * the records that would change. That count decides whether the change may run and is quoted in
 * the summary. Nothing here keeps state: each function works on its arguments alone.
 */
#include "ui/assign/coeff_range_dialog_logic.h"

#include "core/count_coeff.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A missing value on either side counts as different, so a run without a coefficient is changed
// even when the new one is 0. Two present values are compared exactly, without a tolerance.
bool differs(const std::optional<double>& runCoeff, const std::optional<double>& coeff)
{
    return !coeff || !runCoeff || *runCoeff != *coeff;
}

// Records without a coefficient read as 0, as the page shows them; the data keeps them apart from 0 for the writes.
QString coeffText(const std::optional<double>& k)
{
    return u"×"_s + formatCoeff(k.value_or(0.0));
}

} // namespace

BlocksByPart groupBlocksByPart(const QList<PartBlock>& blocks)
{
    BlocksByPart out;
    for (const PartBlock& b : blocks) {
        // A block without runs has no part to be filed under, and first() below needs a run to
        // read.
        if (b.runs.isEmpty())
            continue;
        const QString part = b.runs.first().partId;
        bool found = false;
        for (auto& entry : out) {
            if (entry.first == part) {
                entry.second.append(b);
                found = true;
            }
        }
        if (!found)
            out.append({part, {b}});
    }
    return out;
}

QList<PartBlock> blocksOf(const BlocksByPart& map, const QString& partId)
{
    for (const auto& entry : map)
        if (entry.first == partId)
            return entry.second;
    return {};
}

QString coeffTooFarBack(const QString& rightsCode)
{
    return u"En fazla "_s + QString::number(assignDaysBack(rightsCode)) + u" gün geriye katsayı uygulayabilirsiniz."_s;
}

bool blocksAllowed(const QList<PartBlock>& blocks, const QDateTime& minDate)
{
    for (const PartBlock& b : blocks)
        if (b.start() < minDate)
            return false;
    return true;
}

// Counts records, not runs: with 30 records at 1 and 20 at 2, a new coefficient of 2 gives 30.
qint64 coeffChangeCount(const QList<PartBlock>& selected, const std::optional<double>& coeff)
{
    qint64 n = 0;
    for (const PartBlock& b : selected)
        for (const PartRun& r : b.runs)
            if (differs(r.coeff, coeff))
                n += r.rowCount;
    return n;
}

bool coeffCanRun(bool running, const QList<PartBlock>& selected, const std::optional<double>& coeff)
{
    return !running && coeff && !selected.isEmpty() && coeffChangeCount(selected, coeff) >= 1;
}

QString coeffApplyLabel(qint64 changeCount)
{
    return changeCount == 0 ? u"Uygula"_s : QString::number(changeCount) + u" kaydı güncelle"_s;
}

QString coeffTextForBlocks(const QList<PartBlock>& blocks)
{
    // The outer optional tells whether a run was seen yet, the inner one is that run's
    // coefficient, possibly none. Runs at 2 and 2 give "2"; runs at 2 and none differ and give
    // "1".
    std::optional<std::optional<double>> common;
    for (const PartBlock& b : blocks) {
        for (const PartRun& r : b.runs) {
            if (!common)
                common = r.coeff;
            else if (*common != r.coeff)
                return u"1"_s;
        }
    }
    if (!common || !*common)
        return u"1"_s;
    return formatCoeff(**common);
}

QString blockLine(const PartBlock& block)
{
    const QString fmt = u"dd.MM.yyyy HH:mm"_s;
    QStringList coeffs;
    for (const PartRun& r : block.runs) {
        // Duplicates are dropped by text, so a run without a coefficient and one at 0 share a
        // single entry.
        const QString k = coeffText(r.coeff);
        if (!coeffs.contains(k))
            coeffs.append(k);
    }
    return block.start().toString(fmt) + u" – "_s + (block.open ? u"devam ediyor"_s : block.end().toString(fmt))
        + u" · "_s + QString::number(block.count()) + u" kayıt · "_s + coeffs.join(u", "_s);
}

QString coeffSummary(const QString& partId, const QList<PartBlock>& selected, const std::optional<double>& coeff,
                     const std::optional<QDateTime>& start, const std::optional<QDateTime>& end)
{
    if (selected.isEmpty())
        return u"Katsayısı değişecek parçayı listeden seçin."_s;
    if (!coeff)
        return u"Sıfırdan büyük bir sayı girin (ör. 2 ya da 0,5)."_s;
    const QString k = u"×"_s + formatCoeff(*coeff);
    QStringList sentences;
    const qint64 n = coeffChangeCount(selected, coeff);
    if (n != 0)
        sentences.append(partId + u" bloğundaki "_s + QString::number(n) + u" kayıt "_s + k + u" sayılacak."_s);
    else
        sentences.append(partId + u" kayıtları zaten "_s + k + u'.');
    // One block is enough to set either flag, so each warning appears at most once however many
    // blocks are selected. A missing range end is not checked.
    bool outside = false;
    bool open = false;
    for (const PartBlock& b : selected) {
        outside = outside || (start && b.start() < *start) || (end && b.end() > *end);
        open = open || b.open;
    }
    if (outside)
        sentences.append(u"Blok aralığın dışına taşıyor; bloğun tamamı değişir."_s);
    if (open)
        sentences.append(u"Blok sürüyor; bundan sonra gelen kayıtlar da "_s + k + u" sayılır."_s);
    sentences.append(u"Verim değişmez."_s);
    return sentences.join(u' ');
}

} // namespace talvoro
