// Texts and undo rules of the assignment-history tab, and the coefficient-range dialog's sums, without widgets.
#include "test_values.h"
#include "ui/assign/assign_history_text.h"
#include "ui/assign/coeff_range_dialog_logic.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one log row. Unless a case passes its own times, the row runs from 08:00 to 09:00, which
// is why most expected ranges below read the same. A nullopt in oldK means the record's earlier
// coefficient is missing, which is not the same as 0.
AssignLogRow row(const QString& oldPart, const QString& part, std::optional<double> oldK, std::optional<double> k,
                 const QString& start = u"2026-03-10 08:00:00"_s, const QString& end = u"2026-03-10 09:00:00"_s)
{
    return AssignLogRow{oldPart, part, oldK, k, at(start), at(end)};
}

// Start and end at 1970-01-01 mark a row that changed the active part and not stored records. The
// texts announce such a row as "Aktif iş", and its times must stay out of any printed range.
AssignLogRow activeRow(const QString& oldPart, const QString& part, std::optional<double> oldK, std::optional<double> k)
{
    return row(oldPart, part, oldK, k, u"1970-01-01 00:00:00"_s, u"1970-01-01 00:00:00"_s);
}

// Wraps rows into one operation on machine M1, stamped 10:00 and made by ali unless told
// otherwise. The undo rules compare that user with the one asking.
AssignOp opOf(QList<AssignLogRow> rows, const QString& user = u"ali"_s)
{
    AssignOp op;
    op.userName = user;
    op.machineId = u"M1"_s;
    op.machineText = u"Torna"_s;
    op.stamp = at(u"2026-03-10 10:00:00"_s);
    op.rows = std::move(rows);
    return op;
}

} // namespace

// Coefficient 1 is left out of the texts, and another value follows its part with a decimal comma,
// so 2.5 reads ×2,5.
TEST(AssignHistoryText, DescribeRangeAndDetails)
{
    struct Case {
        const char* name;
        AssignOp op;
        QString describe;
        QString range;
    };
    // In the first case both rows lead to C, so their old parts share one arrow, and the range
    // runs from the first row's 08:00 to the second row's 11:15. Different new parts get an arrow
    // each. In the mixed case the records come first in the text although the active row is first
    // in the list, and the range shows only the records' hours, not 1970.
    const Case cases[] = {
        {"two old parts to one new",
         opOf({row(u"A"_s, u"C"_s, 2.0, 1.0),
               row(u"B"_s, u"C"_s, 1.0, 1.0, u"2026-03-10 09:30:00"_s, u"2026-03-10 11:15:00"_s)}),
         u"Kayıtlar A ×2, B → C"_s, u"10.03.2026 08:00 – 10.03.2026 11:15"_s},
        {"two pairs", opOf({row(u"A"_s, u"C"_s, 1.0, 1.0), row(u"B"_s, u"D"_s, 1.0, 1.0)}), u"Kayıtlar A → C, B → D"_s,
         u"10.03.2026 08:00 – 10.03.2026 09:00"_s},
        {"no old part", opOf({row(u""_s, u"C"_s, std::nullopt, 1.0)}), u"Kayıtlar → C"_s,
         u"10.03.2026 08:00 – 10.03.2026 09:00"_s},
        {"only the active part", opOf({activeRow(u"A"_s, u"C"_s, 1.0, 2.5)}), u"Aktif iş A → C ×2,5"_s,
         u"Şu andan itibaren"_s},
        {"records and the active part", opOf({activeRow(u"A"_s, u"C"_s, 1.0, 1.0), row(u"A"_s, u"C"_s, 1.0, 1.0)}),
         u"Kayıtlar A → C · Aktif iş A → C"_s, u"10.03.2026 08:00 – 10.03.2026 09:00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeAssignOp(c.op), c.describe);
        EXPECT_EQ(assignOpRange(c.op), c.range);
    }
    // The details give each row its own line, keep the order of the rows and print seconds, unlike
    // the range.
    EXPECT_EQ(assignOpDetails(opOf({activeRow(u"A"_s, u"C"_s, 1.0, 1.0), row(u"A"_s, u"C"_s, 2.0, 1.0)})),
              u"Aktif iş: A → C\n10.03.2026 08:00:00 – 10.03.2026 09:00:00: A ×2 → C"_s);
}

// An empty result means the undo is allowed; otherwise the text gives the reason for the refusal.
TEST(AssignHistoryText, UndoBlockInOrder)
{
    const QDateTime now = at(u"2026-03-10 12:00:00"_s);
    AssignOp undoer = opOf({row(u"C"_s, u"A"_s, 1.0, 1.0)});
    undoer.stamp = at(u"2026-03-10 11:30:00"_s);
    AssignOp undone = opOf({row(u"A"_s, u"C"_s, 1.0, 1.0)});
    // The operation holds only a pointer to the one that undid it, so undoer must outlive it. The
    // refusal quotes undoer's stamp, 11:30, and not the stamp of the undone operation.
    undone.undoneBy = &undoer;
    // The start decides: 23:59 on 6 March is outside the limit even though the row ends on 7
    // March, within it.
    AssignOp early = opOf({row(u"A"_s, u"C"_s, 1.0, 1.0, u"2026-03-06 23:59:00"_s, u"2026-03-07 01:00:00"_s)});
    // Neither the January stamp nor the 1970 row times may count against the date limit here.
    AssignOp earlyActive = opOf({activeRow(u"A"_s, u"C"_s, 1.0, 1.0)});
    earlyActive.stamp = at(u"2026-01-01 10:00:00"_s);
    const UndoRules op{u"ali"_s, u"BIRIM AMIRI"_s, now};
    const UndoRules manager{u"veli"_s, u"YONETICI"_s, now};
    const UndoRules other{u"veli"_s, u"BIRIM AMIRI"_s, now};
    struct Case {
        const char* name;
        // The table refers to the operations without copying them, so they have to be declared
        // before it and stay alive through the loop.
        const AssignOp& target;
        UndoRules rules;
        std::optional<QString> block;
    };
    // This row lacks both the old part and the old coefficient, yet the old-part text is expected,
    // so that rule has to be tested before the coefficient rule.
    const AssignOp noOld = opOf({row(u""_s, u"C"_s, std::nullopt, 1.0)});
    const AssignOp empty = opOf({});
    const AssignOp fine = opOf({row(u"A"_s, u"C"_s, 1.0, 1.0)});
    const AssignOp nullCoeff = opOf({row(u"A"_s, u"C"_s, std::nullopt, 1.0)});
    const Case cases[] = {
        {"undone", undone, op, u"Bu atama 10.03.2026 11:30 tarihinde geri alındı."_s},
        {"no old part", noOld, op, u"Bu atamada eski iş kodu kayıtlı değil."_s},
        {"no rows", empty, op, u"Bu atamada eski iş kodu kayıtlı değil."_s},
        {"records had no coefficient", nullCoeff, op,
         u"Bu işlem geri alınamaz: kayıtların önceki katsayısı boştu veya kayıtlı değil."_s},
        {"another user's", fine, other, u"Başka kullanıcının ataması."_s},
        {"a manager may undo others'", fine, manager, std::nullopt},
        {"a minute before the limit", early, op, u"Bu tarih yetkinizin izin verdiği aralığın dışında."_s},
        {"the active-part row is not dated", earlyActive, op, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assignUndoBlock(c.target, c.rules), c.block);
    }
    // The same operation is refused once truncated is set and oldest points at it, and allowed
    // again with the plain rules.
    UndoRules full = op;
    full.truncated = true;
    full.oldest = &fine;
    EXPECT_TRUE(assignUndoBlock(fine, full).has_value());
    EXPECT_EQ(assignUndoBlock(fine, op), std::nullopt);
}

TEST(CoeffRangeLogic, SumsLabelsAndSummary)
{
    auto run = [](const QString& s, const QString& e, qint64 n, std::optional<double> k) {
        return PartRun{u"P"_s, at(s), at(e), n, k};
    };
    // The flag after the runs tells whether the block is still going on. Here 100 records are at 1
    // and 50 at 2, and the block has ended.
    PartBlock closed{{run(u"2026-03-10 06:00:00"_s, u"2026-03-10 07:00:00"_s, 100, 1.0),
                      run(u"2026-03-10 07:00:10"_s, u"2026-03-10 08:00:00"_s, 50, 2.0)},
                     false};
    PartBlock open{{run(u"2026-03-10 10:00:00"_s, u"2026-03-10 11:00:00"_s, 30, 2.5)}, true};
    // Only records whose coefficient differs from the new one count: 50 are already at 2, which
    // leaves 100. Without a usable coefficient all 150 count.
    EXPECT_EQ(coeffChangeCount({closed}, 2.0), 100);
    EXPECT_EQ(coeffChangeCount({closed}, std::nullopt), 150);
    EXPECT_EQ(coeffApplyLabel(0), u"Uygula"_s);
    EXPECT_EQ(coeffApplyLabel(100), u"100 kaydı güncelle"_s);
    // All 30 records are already at 2.5, so applying 2.5 has nothing to do, while 2.0 changes
    // them. A true first argument forbids the run even then.
    EXPECT_FALSE(coeffCanRun(false, {open}, 2.5));
    EXPECT_TRUE(coeffCanRun(false, {open}, 2.0));
    EXPECT_FALSE(coeffCanRun(true, {open}, 2.0));
    EXPECT_EQ(coeffTextForBlocks({closed}), u"1"_s);
    EXPECT_EQ(coeffTextForBlocks({open}), u"2,5"_s);
    EXPECT_EQ(blockLine(closed), u"10.03.2026 06:00 – 10.03.2026 08:00 · 150 kayıt · ×1, ×2"_s);
    EXPECT_EQ(blockLine(open), u"10.03.2026 10:00 – devam ediyor · 30 kayıt · ×2,5"_s);
    // Records without a coefficient read as 0, once even beside records of 0.
    PartBlock empty{{run(u"2026-03-10 12:00:00"_s, u"2026-03-10 12:10:00"_s, 5, std::nullopt),
                     run(u"2026-03-10 12:10:10"_s, u"2026-03-10 12:20:00"_s, 4, 0.0),
                     run(u"2026-03-10 12:20:10"_s, u"2026-03-10 12:30:00"_s, 3, 1.0)},
                    false};
    EXPECT_EQ(blockLine(empty), u"10.03.2026 12:00 – 10.03.2026 12:30 · 12 kayıt · ×0, ×1"_s);
    // The limit is inclusive: a block starting at exactly 06:00:00 passes, but one second before
    // the limit it does not.
    EXPECT_FALSE(blocksAllowed({closed}, at(u"2026-03-10 06:00:01"_s)));
    EXPECT_TRUE(blocksAllowed({closed}, at(u"2026-03-10 06:00:00"_s)));
    // The missing block is reported before the coefficient is looked at; the next check has a
    // block and so reaches the coefficient message.
    EXPECT_EQ(coeffSummary(u"P"_s, {}, 2.0, {}, {}), u"Katsayısı değişecek parçayı listeden seçin."_s);
    EXPECT_EQ(coeffSummary(u"P"_s, {closed}, std::nullopt, {}, {}),
              u"Sıfırdan büyük bir sayı girin (ör. 2 ya da 0,5)."_s);
    // 130 is 100 from closed plus 30 from open, since 50 records are already at 2. The range
    // starts at 06:30, after closed begins at 06:00, which adds the sentence about the block
    // reaching outside. The open block adds the one about later records.
    EXPECT_EQ(
        coeffSummary(u"P"_s, {closed, open}, 2.0, at(u"2026-03-10 06:30:00"_s), at(u"2026-03-10 12:00:00"_s)),
        u"P bloğundaki 130 kayıt ×2 sayılacak. Blok aralığın dışına taşıyor; bloğun tamamı değişir. Blok sürüyor; "
        "bundan sonra gelen kayıtlar da ×2 sayılır. Verim değişmez."_s);
    EXPECT_EQ(coeffSummary(u"P"_s, {open}, 2.5, at(u"2026-03-10 09:00:00"_s), at(u"2026-03-10 12:00:00"_s)),
              u"P kayıtları zaten ×2,5. Blok sürüyor; bundan sonra gelen kayıtlar da ×2,5 sayılır. Verim değişmez."_s);
    // Both blocks belong to P, so they land in one entry. The size is asserted first because
    // map[0] is read next.
    const BlocksByPart map = groupBlocksByPart({closed, open});
    ASSERT_EQ(map.size(), 1);
    EXPECT_EQ(map[0].second.size(), 2);
    EXPECT_EQ(coeffTooFarBack(u"YONETICI"_s), u"En fazla 365 gün geriye katsayı uygulayabilirsiniz."_s);
}
