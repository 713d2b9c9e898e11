// The assignment dialog's preview, run button and range rules, without widgets.
#include "test_values.h"
#include "ui/assign/assign_preview.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes times of day only and puts them all on 2026-03-10, so a run built here cannot cross
// midnight.
PartRun runOf(const QString& part, const QString& s, const QString& e, qint64 n, std::optional<double> k = 1.0)
{
    return PartRun{part, at(u"2026-03-10 "_s + s), at(u"2026-03-10 "_s + e), n, k};
}

// Gives a range-mode input that would be ready to run, with C ×1 as the new part, so that each
// test spoils or changes just one thing. An empty m2 means a second machine without records;
// nullopt means there is no second machine.
AssignPreviewInput rangeInput(QList<PartRun> m1, std::optional<QList<PartRun>> m2 = std::nullopt)
{
    AssignPreviewInput in;
    in.mode = AssignMode::range;
    in.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}};
    in.partId = u"C"_s;
    in.coeff = 1.0;
    // Without a known server time the run button stays disabled, whatever else is filled in.
    in.serverTimeKnown = true;
    // The preview is looked up by machine id, so the keys must match the ids in targets.
    QHash<QString, QList<PartRun>> p{{u"M1"_s, m1}};
    if (m2) {
        in.targets.append({u"M2"_s, u"Pres"_s, u""_s, 1.0});
        p.insert(u"M2"_s, *m2);
    }
    in.preview = p;
    return in;
}

} // namespace

// Records already on the new part are kept as they are, whatever their coefficient: they are
// counted apart and add neither to the warning nor to the hours. The highlight is expected just
// where some record would change.
TEST(AssignPreview, SummaryGrammar)
{
    struct Case {
        const char* name;
        AssignPreviewInput in;
        QString text;
        bool highlighted;
    };
    // In the first case 10 + 3 + 4 = 17 records change, the 5 on C stay, and the changed runs
    // touch the hours 08 and 09. In the fourth, A sums to 1 + 1 + 3 = 5, and the warning adds the
    // 2 records without a part for 7 at ×0; the list shows no ×0 beside (boş). In the last, a run
    // ending at 09:00:00 exactly touches hour 09 too, hence 2 hours.
    const Case cases[] = {
        {"changed, kept, coefficient warning in order of time, hours",
         rangeInput({runOf(u"A"_s, u"08:00:00"_s, u"08:30:00"_s, 10, 2.0),
                     runOf(u""_s, u"08:40:00"_s, u"09:00:00"_s, 3), runOf(u"B"_s, u"09:10:00"_s, u"09:20:00"_s, 4, 1.5),
                     runOf(u"C"_s, u"09:30:00"_s, u"09:40:00"_s, 5, 2.0)}),
         u"17 parça kaydı C olacak (A ×2 → 10, (boş) → 3, B ×1,5 → 4); 5 kayıt zaten C.\n"
         "Dikkat: 10 kaydın katsayısı ×2, 4 kaydın katsayısı ×1,5; hepsi ×1 olacak.\n"
         "2 saatlik özet yeniden hesaplanacak."_s,
         true},
        {"all records already on the new part (×2 too): kept, no warning, no hours",
         rangeInput({runOf(u"C"_s, u"08:00:00"_s, u"08:30:00"_s, 7, 2.0)}), u"Bu aralıktaki 7 kayıt zaten C."_s, false},
        {"nothing in the range", rangeInput({}), u"Bu aralıkta kayıt yok."_s, false},
        // Records without a coefficient weigh nothing in the summaries and read ×0 as in the coefficient dialog;
        // each forms a run of its own, and they join the records of 0 under one label.
        {"records without a coefficient: ×0 in the list and the warning, once beside records of 0",
         rangeInput({runOf(u"A"_s, u"08:00:00"_s, u"08:00:00"_s, 1, std::nullopt),
                     runOf(u"A"_s, u"08:00:10"_s, u"08:00:10"_s, 1, std::nullopt),
                     runOf(u"A"_s, u"08:00:20"_s, u"08:05:00"_s, 3, 0.0),
                     runOf(u""_s, u"08:10:00"_s, u"08:10:00"_s, 2, std::nullopt),
                     runOf(u"B"_s, u"08:20:00"_s, u"08:25:00"_s, 6, 2.0),
                     runOf(u"C"_s, u"08:30:00"_s, u"08:30:00"_s, 4, std::nullopt)}),
         u"13 parça kaydı C olacak (A ×0 → 5, (boş) → 2, B ×2 → 6); 4 kayıt zaten C.\n"
         "Dikkat: 7 kaydın katsayısı ×0, 6 kaydın katsayısı ×2; hepsi ×1 olacak.\n"
         "1 saatlik özet yeniden hesaplanacak."_s,
         true},
        {"two targets: machine prefixes; a run ending on the hour recomputes that hour",
         rangeInput({runOf(u"A"_s, u"08:00:00"_s, u"09:00:00"_s, 2)}, QList<PartRun>{}),
         u"Torna: 2 parça kaydı C olacak (A → 2).\nPres: Bu aralıkta kayıt yok.\n2 saatlik özet yeniden hesaplanacak."_s,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewText p = assignPreviewText(c.in);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.highlighted, c.highlighted);
    }
}

// The steps follow the order in which the box picks its text: a missing part, then a range error,
// then a preview still being loaded.
TEST(AssignPreview, BoxBeforeThePreviewAndInActiveMode)
{
    AssignPreviewInput in = rangeInput({runOf(u"A"_s, u"08:00:00"_s, u"08:30:00"_s, 10)});
    // The preview is still present here, yet the prompt to choose a part takes its place.
    in.partId.reset();
    EXPECT_EQ(assignPreviewText(in).text, u"Listeden atanacak iş kodunu seçin."_s);
    // Before a part is chosen every record counts as changed.
    EXPECT_EQ(assignChangeCount(in), 10);
    in.partId = u"C"_s;
    // The range error also wins over a finished preview, and it is highlighted.
    in.rangeError = u"Bitiş zamanı ileri bir tarih olamaz."_s;
    EXPECT_EQ(assignPreviewText(in).text, *in.rangeError);
    EXPECT_TRUE(assignPreviewText(in).highlighted);
    in.rangeError.reset();
    in.preview.reset();
    EXPECT_EQ(assignPreviewText(in).text, u"Etkilenecek kayıtlar hesaplanıyor..."_s);

    // The mode is left at its default, which gives the active-part texts. There is one line for
    // each target, and a machine without a part reads (iş yok).
    AssignPreviewInput a;
    a.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 2.0}, {u"M2"_s, u"Pres"_s, u""_s, 1.0}};
    a.partId = u"C"_s;
    a.coeff = 1.5;
    EXPECT_EQ(assignPreviewText(a).text, u"Torna: A ×2 → C ×1,5\nPres: (iş yok) → C ×1,5"_s);
    a.coeff.reset(); // an invalid coefficient text: the id alone
    EXPECT_EQ(assignPreviewText(a).text, u"Torna: A ×2 → C\nPres: (iş yok) → C"_s);
}

// Label and enabled state are checked apart because they can disagree: a busy dialog still reads
// "7 kaydı güncelle" but cannot run.
TEST(AssignPreview, RunButtonLabelAndEnabledState)
{
    // The new part is C, so the first list changes 0 records and the second changes all 7.
    const QList<PartRun> kept{runOf(u"C"_s, u"08:00:00"_s, u"08:30:00"_s, 7)};
    const QList<PartRun> other{runOf(u"A"_s, u"08:00:00"_s, u"08:30:00"_s, 7)};
    struct Case {
        const char* name;
        AssignPreviewInput in;
        QString label;
        bool canRun;
    };
    AssignPreviewInput active;
    active.targets = {{u"M1"_s, u"Torna"_s, u"A"_s, 1.0}, {u"M2"_s, u"Pres"_s, u"A"_s, 1.0}};
    active.partId = u"C"_s;
    active.coeff = 1.0;
    active.serverTimeKnown = true;
    AssignPreviewInput activeBadCoeff = active;
    activeBadCoeff.coeff.reset();
    AssignPreviewInput noServer = active;
    noServer.serverTimeKnown = false;
    AssignPreviewInput keptOnly = rangeInput(kept);
    AssignPreviewInput keptAlso = rangeInput(kept);
    // No record would change, but switching the active part is work enough: the button is enabled
    // and its label speaks of the active part alone.
    keptAlso.alsoActive = true;
    AssignPreviewInput loading = rangeInput(other);
    // Without a preview the number is unknown, so the label leaves it out and the button waits.
    loading.preview.reset();
    AssignPreviewInput busy = rangeInput(other);
    busy.busy = true;
    AssignPreviewInput pending = rangeInput(kept);
    // Pending hours enable the button even though the records are all kept, and the label turns to
    // recomputing the summaries.
    pending.pendingHours = true;
    AssignPreviewInput segment = rangeInput(other);
    segment.mode = AssignMode::segment;
    segment.alsoActive = true; // never writes the active part
    // Together with keptAlso this shows the difference between the modes: alsoActive makes a range
    // with 0 changes runnable, but not a segment.
    AssignPreviewInput segmentKept = rangeInput(kept);
    segmentKept.mode = AssignMode::segment;
    segmentKept.alsoActive = true;
    const Case cases[] = {
        {"active, two targets", active, u"2 makinanın aktif işini değiştir"_s, true},
        {"active, invalid coefficient", activeBadCoeff, u"2 makinanın aktif işini değiştir"_s, false},
        {"no server time", noServer, u"2 makinanın aktif işini değiştir"_s, false},
        {"range, only kept records", keptOnly, u"0 kaydı güncelle"_s, false},
        {"range, kept and also active", keptAlso, u"Aktif işi değiştir"_s, true},
        {"range, preview loading", loading, u"Kayıtları güncelle"_s, false},
        {"range, busy", busy, u"7 kaydı güncelle"_s, false},
        {"range, hours left by a failed recompute", pending, u"Özetleri yeniden hesapla"_s, true},
        {"segment", segment, u"7 kaydı güncelle"_s, true},
        {"segment, nothing to change", segmentKept, u"0 kaydı güncelle"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assignActionLabel(c.in), c.label);
        EXPECT_EQ(assignCanRun(c.in), c.canRun);
    }
}

TEST(AssignPreview, RangeErrors)
{
    // The time is shortly after midnight on purpose of the limit below: it falls on a whole day,
    // three dates back, and not 72 hours before this moment.
    const QDateTime now = at(u"2026-03-10 03:10:00"_s);
    const QDateTime minDate = assignMinDate(u"BIRIM AMIRI"_s, now);
    EXPECT_EQ(minDate, at(u"2026-03-07 00:00:00"_s));
    const QString back = assignTooFarBack(u"BIRIM AMIRI"_s);
    EXPECT_EQ(back, u"En fazla 3 gün geriye atama yapabilirsiniz."_s);
    // The end may lie up to 86400 seconds, one day, after now; a second more is refused as a
    // future date.
    const QDateTime latest = now.addSecs(86400);
    struct Case {
        std::optional<QDateTime> start, end;
        std::optional<QString> error;
    };
    // Both limits are inclusive and are tested one second to each side. Equal start and end are
    // allowed, so a range may have no length. The unreadable start and end have texts of their
    // own.
    const Case cases[] = {
        {std::nullopt, now, u"Başlangıç okunamadı. Örnek: 07:30, dün 17:30, 24.11 07:30"_s},
        {now, std::nullopt, u"Bitiş okunamadı. Örnek: 07:30, dün 17:30, 24.11 07:30"_s},
        {now.addSecs(1), now, u"Başlangıç zamanı bitişten sonra olamaz."_s},
        {now, now, std::nullopt},
        {minDate.addSecs(-1), now, back},
        {minDate, now, std::nullopt},
        {now, latest, std::nullopt},
        {now, latest.addSecs(1), u"Bitiş zamanı ileri bir tarih olamaz."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeErrorOf(c.start, c.end, minDate, back, latest), c.error);
}

TEST(AssignPreview, PresetsAlsoActiveAndTexts)
{
    const QDateTime now = at(u"2026-03-10 03:10:00"_s);
    // The shift began on the previous date, so the shift preset crosses midnight, while the preset
    // for today starts at 00:00 on the 10th.
    const QDateTime night = at(u"2026-03-09 22:00:00"_s);
    EXPECT_EQ(presetLabel(AssignPreset::shift, night), u"Vardiya başından (22:00)"_s);
    EXPECT_EQ(presetLabel(AssignPreset::shift, std::nullopt), u"Vardiya başından"_s);
    EXPECT_EQ(presetBounds(AssignPreset::shift, now, night, false), std::make_pair(night, now));
    EXPECT_EQ(presetBounds(AssignPreset::today, now, night, false), std::make_pair(at(u"2026-03-10 00:00:00"_s), now));
    EXPECT_EQ(presetBounds(AssignPreset::lastHour, now, night, false), std::make_pair(now.addSecs(-3600), now));
    // With true as the last argument the custom preset gives no bounds; with false it falls back
    // to the last hour. The active preset gives none.
    EXPECT_EQ(presetBounds(AssignPreset::custom, now, night, true), std::nullopt);
    EXPECT_EQ(presetBounds(AssignPreset::custom, now, night, false), std::make_pair(now.addSecs(-3600), now));
    EXPECT_EQ(presetBounds(AssignPreset::active, now, night, false), std::nullopt);

    // An end up to 300 seconds before now still counts as reaching the present; 301 seconds or a
    // missing end does not.
    EXPECT_TRUE(alsoActiveFor(now.addSecs(-300), now));
    EXPECT_FALSE(alsoActiveFor(now.addSecs(-301), now));
    EXPECT_FALSE(alsoActiveFor(std::nullopt, now));

    // A coefficient shared by the targets is offered as it is. When they differ, as 2 and 3 do,
    // the text starts from 1 and favours neither.
    EXPECT_EQ(firstCoeffText({{u"M1"_s, u""_s, u""_s, 2.0}, {u"M2"_s, u""_s, u""_s, 3.0}}), u"1"_s);
    EXPECT_EQ(firstCoeffText({{u"M1"_s, u""_s, u""_s, 1.5}, {u"M2"_s, u""_s, u""_s, 1.5}}), u"1,5"_s);
    const QList<AssignTarget> one{{u"M1"_s, u"Torna"_s, u""_s, 1.0}};
    EXPECT_EQ(assignDialogTitle(one, false), u"Torna makinasına iş ata"_s);
    EXPECT_EQ(assignDialogTitle(one + one, false), u"2 makinaya iş ata"_s);
    // The true flag replaces the machine's name by the wording for a whole section, even with a
    // single target.
    EXPECT_EQ(assignDialogTitle(one, true), u"Bölümün iş kodunu değiştir"_s);

    Part xab;
    xab.partId = u"XAB1"_s;
    Part kablo;
    kablo.partId = u"K7"_s;
    kablo.text = u"Kablo"_s;
    Part other;
    other.partId = u"Z"_s;
    // The query is trimmed and matched anywhere, ignoring case: XAB1 matches by its id and Kablo
    // by its text, while Z matches by neither.
    EXPECT_EQ(filterParts({xab, kablo, other}, u" AB "_s).size(), 2);
    EXPECT_EQ(historyTitle(historyDays(u"OPERATOR"_s)), u"MAKİNANIN İŞLERİ · BUGÜN"_s);
    EXPECT_EQ(historyTitle(historyDays(u"YONETICI"_s)), u"MAKİNANIN İŞLERİ · SON 30 GÜN"_s);
}

// A run must match the segment in both part and coefficient. The run of A at 1 and the run of B at
// 2 each match in one only and are dropped, which leaves 10 + 20 = 30, the segment's own count.
TEST(AssignPreview, SegmentRunsKeepOnlyTheSegmentsPartAndCoefficient)
{
    const PartRun seg = runOf(u"A"_s, u"08:00:00"_s, u"10:00:00"_s, 30, 2.0);
    const QList<PartRun> runs{
        runOf(u"A"_s, u"08:00:00"_s, u"08:30:00"_s, 10, 2.0), runOf(u"A"_s, u"08:31:00"_s, u"09:00:00"_s, 5, 1.0),
        runOf(u"B"_s, u"09:01:00"_s, u"09:10:00"_s, 5, 2.0), runOf(u"A"_s, u"09:11:00"_s, u"10:00:00"_s, 20, 2.0)};
    const QList<PartRun> kept = segmentRunsOf(runs, seg);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].rowCount + kept[1].rowCount, 30);
}
