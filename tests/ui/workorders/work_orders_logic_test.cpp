#include "ui/workorders/orders_toolbar_fit.h"
#include "ui/workorders/work_orders_logic.h"
#include "test_values.h"

#include <gtest/gtest.h>

#include <span>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

OrderView view(qint64 id, QString no, QString part, QString partText, std::optional<QString> customer,
               std::optional<qint64> customerId, OrderStatus status = OrderStatus::Open)
{
    OrderView v;
    v.order.id = id;
    v.order.orderNo = std::move(no);
    v.order.partId = std::move(part);
    v.order.partText = std::move(partText);
    v.order.customerName = std::move(customer);
    v.order.customerId = customerId;
    v.order.status = status;
    v.order.target = 100;
    return v;
}

QList<qint64> ids(const QList<OrderView>& views)
{
    QList<qint64> out;
    for (const OrderView& v : views)
        out.append(*v.order.id);
    return out;
}

} // namespace

TEST(WorkOrdersLogic, VisibleFiltersByCustomerAndTrimmedCaseBlindSearch)
{
    const QList<OrderView> views{view(1, u"IE-100"_s, u"P-1"_s, u"Mil AB"_s, u"Örnek"_s, 7),
                                 view(2, u"IE-200"_s, u"P-2"_s, u"Flanş"_s, std::nullopt, std::nullopt),
                                 view(3, u"X-1"_s, u"Q-ab"_s, u"Burç"_s, u"Deneme"_s, 8),
                                 view(4, u"IE-300"_s, u"P-3"_s, u"Kapak"_s, u"Örnek"_s, 7, OrderStatus::Completed)};
    const struct {
        std::optional<qint64> customer;
        QString search;
        QList<qint64> expected;
    } cases[] = {
        {std::nullopt, {}, {1, 2, 3, 4}},
        {7, {}, {1, 4}},
        {std::nullopt, u"  ab "_s, {1, 3}},  // part text and part code, case-blind
        {std::nullopt, u"ie-"_s, {1, 2, 4}}, // order number
        {std::nullopt, u"deneme"_s, {3}},    // customer name
        {std::nullopt, u"—"_s, {}},          // no customer never matches through the customer column
        {8, u"ab"_s, {3}},                   // both filters
        {99, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(visibleOrders(views, c.customer, c.search)), c.expected) << c.search.toStdString();
}

TEST(WorkOrdersLogic, StatusTexts)
{
    OrderView late = view(1, u"A"_s, u"P"_s, {}, {}, {});
    late.risk = OrderRisk::Late;
    OrderView near = late;
    near.risk = OrderRisk::Near;
    OrderView open = late;
    open.risk = OrderRisk::None;
    OrderView full = open;
    full.progress = OrderProgress();
    full.progress->add(u"M1"_s, QDate(2026, 12, 1), 120, false);
    OrderView done = view(2, u"B"_s, u"P"_s, {}, {}, {}, OrderStatus::Completed);
    done.risk = OrderRisk::Late; // a closed order shows its label whatever its risk
    const OrderView cancelled = view(3, u"C"_s, u"P"_s, {}, {}, {}, OrderStatus::Cancelled);
    const struct {
        OrderView view;
        QString text;
        StatusTone tone;
    } cases[] = {
        {late, u"Gecikiyor"_s, StatusTone::danger},  {near, u"Termin yakın"_s, StatusTone::amber},
        {open, u"Açık"_s, StatusTone::normal},       {full, u"Hedef doldu"_s, StatusTone::normal},
        {done, u"Tamamlandı"_s, StatusTone::normal}, {cancelled, u"İptal"_s, StatusTone::normal},
    };
    for (const auto& c : cases) {
        const StatusText t = orderStatusCell(c.view);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.tone, c.tone) << c.text.toStdString();
        EXPECT_EQ(t.bold(), c.tone != StatusTone::normal);
    }
}

// The status texts read on the grid's surface in every colour set: the amber of a near order is #B45309 on a light
// set, and on a dark set (where #B45309 does not read) the set's bright warning amber; a late order takes the
// scheme's error colour; the others the row's colour.
TEST(WorkOrdersLogic, StatusColoursReadInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        const QColor amber = statusToneColor(StatusTone::amber, set);
        EXPECT_GE(contrastRatio(amber, set.surface), 4.5);
        if (!set.isDark()) {
            EXPECT_EQ(amber, QColor(0xB4, 0x53, 0x09));
        }
        EXPECT_EQ(statusToneColor(StatusTone::danger, set), schemeErrorColor(set));
        EXPECT_GE(contrastRatio(statusToneColor(StatusTone::danger, set), set.surface), 4.5);
        EXPECT_FALSE(statusToneColor(StatusTone::normal, set).isValid());
    }
}

TEST(WorkOrdersLogic, ReportTitle)
{
    const QList<Customer> customers{{7, u"Örnek Müşteri"_s, {}, true}, {8, u"Pasif"_s, {}, false}};
    const QDate today(2026, 12, 13);
    EXPECT_EQ(workOrdersReportTitle(OrderStatus::Open, {}, customers, today),
              u"İş Emri Durum Raporu / Açık / 13.12.2026"_s);
    EXPECT_EQ(workOrdersReportTitle({}, 7, customers, today),
              u"İş Emri Durum Raporu / Tümü / Örnek Müşteri / 13.12.2026"_s);
    EXPECT_EQ(workOrdersReportTitle(OrderStatus::Cancelled, 99, customers, today),
              u"İş Emri Durum Raporu / İptal / 13.12.2026"_s); // a filter naming no listed customer adds nothing
}

TEST(WorkOrdersLogic, DetailShowsNewestFourteenDaysAndTotalsAll)
{
    OrderProgress progress;
    // M2 ("Aaa") first reached, M1 ("Zzz") later; 20 days, one piece a day on M1, two on M2 on even days.
    for (int i = 0; i < 20; ++i) {
        const QDate day = QDate(2026, 2, 20).addDays(i);
        if (i % 2 == 0)
            progress.add(u"M2"_s, day, 2, false);
        progress.add(u"M1"_s, day, 1, false);
    }
    const auto text = [](const QString& id) {
        return id == u"M1"_s ? u"Zzz"_s : u"Aaa"_s;
    };
    const OrderDetail detail = orderDetail(progress, text);
    EXPECT_EQ(detail.allDays, 20);
    ASSERT_EQ(detail.shownDays.size(), 14);
    EXPECT_EQ(detail.shownDays.first(), QDate(2026, 3, 11));
    EXPECT_EQ(detail.shownDays.last(), QDate(2026, 2, 26));
    EXPECT_TRUE(detail.cut());
    EXPECT_EQ(detail.machineIds, (QStringList{u"M2"_s, u"M1"_s}));
    EXPECT_DOUBLE_EQ(machineTotal(progress, u"M1"_s), 20);
    EXPECT_DOUBLE_EQ(machineTotal(progress, u"M2"_s), 20);
    EXPECT_EQ(detailDayLabel(QDate(2026, 3, 5)), u"5.3"_s);
    EXPECT_EQ(detailDayLabel(QDate(2026, 12, 13)), u"13.12"_s);

    const OrderDetail empty = orderDetail(OrderProgress(), text);
    EXPECT_TRUE(empty.shownDays.isEmpty());
    EXPECT_TRUE(empty.machineIds.isEmpty());
    EXPECT_FALSE(empty.cut());

    WorkOrder order;
    order.orderNo = u"IE-1"_s;
    order.partId = u"P-1"_s;
    order.start = at(u"2026-03-01 07:05:00"_s);
    EXPECT_EQ(orderDetailTitle(order, text), u"IE-1  •  P-1  •  Bütün makinalar  •  Başlangıç 01.03.2026 07:05"_s);
    order.machineIds = {u"M1"_s, u"M2"_s};
    EXPECT_EQ(orderDetailTitle(order, text), u"IE-1  •  P-1  •  Aaa, Zzz  •  Başlangıç 01.03.2026 07:05"_s);
}

TEST(WorkOrdersLogic, TargetParsing)
{
    const struct {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {u"12,5"_s, 12.5}, {u"12.5"_s, 12.5},  {u" 1500 "_s, 1500}, {u"0,001"_s, 0.001}, {u"0"_s, {}}, {u"0,00"_s, {}},
        {u","_s, {}},      {u"1.500,5"_s, {}}, {u"inf"_s, {}},      {u"nan"_s, {}},      {u""_s, {}},  {u"-3"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePositiveDecimal(c.text), c.value) << c.text.toStdString();
}

TEST(WorkOrdersLogic, SevenProblemsInOrder)
{
    OrderInput ok;
    ok.orderNo = u"IE-9"_s;
    ok.numbersInUse = {u"IE-1"_s};
    ok.partId = u"P-1"_s;
    ok.targetText = u"10"_s;
    ok.hasDue = true;
    ok.allMachines = false;
    ok.anyMachine = true;
    EXPECT_EQ(orderProblem(ok), std::nullopt);

    const auto with = [&](auto change) {
        OrderInput i = ok;
        change(i);
        return orderProblem(i);
    };
    const struct {
        std::optional<QString> problem;
        QString expected;
    } cases[] = {
        {with([](OrderInput& i) {
             i.orderNo = u"   "_s;
             i.partId.reset();
         }),
         u"İş emri no girin."_s},
        {with([](OrderInput& i) {
             i.orderNo = u" IE-1 "_s;
             i.targetText = {};
         }),
         u"Bu iş emri no kullanılıyor."_s},
        {with([](OrderInput& i) {
             i.partId.reset();
             i.hasDue = false;
         }),
         u"İş kodu seçin."_s},
        {with([](OrderInput& i) {
             i.targetText = u"0,0"_s;
             i.hasStart = false;
         }),
         u"Hedef sıfırdan büyük bir sayı olmalı."_s},
        {with([](OrderInput& i) {
             i.hasStart = false;
             i.hasDue = false;
         }),
         u"Başlangıç tarih-saatini girin."_s},
        {with([](OrderInput& i) {
             i.hasDue = false;
             i.anyMachine = false;
         }),
         u"Termin seçin."_s},
        {with([](OrderInput& i) { i.anyMachine = false; }),
         u"En az bir makina seçin ya da \"Bütün makinalar\"ı işaretleyin."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.problem, c.expected);
    // The target as HEDEF, a DECIMAL(16,4), stores it.
    const struct {
        QString target;
        std::optional<QString> expected;
    } targets[] = {
        {u"999999999999,9999"_s, std::nullopt},
        {u"1000000000000"_s, u"Hedef 1.000.000.000.000'dan küçük olmalı."_s},
        {u"1e300"_s, u"Hedef 1.000.000.000.000'dan küçük olmalı."_s},
        {u"0,00004"_s, u"Hedef sıfırdan büyük bir sayı olmalı."_s},
        {u"0,0001"_s, std::nullopt},
    };
    for (const auto& t : targets)
        EXPECT_EQ(with([&](OrderInput& i) { i.targetText = t.target; }), t.expected) << t.target.toStdString();
    // Another letter case is another number; all machines needs no tick.
    EXPECT_EQ(with([](OrderInput& i) { i.orderNo = u"ie-1"_s; }), std::nullopt);
    EXPECT_EQ(with([](OrderInput& i) {
                  i.allMachines = true;
                  i.anyMachine = false;
              }),
              std::nullopt);
}

TEST(WorkOrdersLogic, PartChoiceIsExactAndSuggestionsCaseBlind)
{
    QList<Part> parts;
    for (int i = 0; i < 60; ++i) {
        Part p;
        p.partId = u"PR-%1"_s.arg(i, 2, 10, QChar(u'0'));
        p.text = i == 3 ? u"Mil GÖVDE"_s : u"Parça"_s;
        p.countFormat = CountFormat(i == 3 ? 2 : 0, i == 3 ? u"kg"_s : u"adet"_s);
        parts.append(p);
    }
    EXPECT_EQ(exactPart(parts, u" PR-03 "_s), u"PR-03"_s);
    EXPECT_EQ(exactPart(parts, u"PR-0"_s), std::nullopt);
    EXPECT_EQ(exactPart(parts, u"pr-03"_s), std::nullopt);
    EXPECT_EQ(partSuggestions(parts, {}).size(), 50);
    ASSERT_EQ(partSuggestions(parts, u"gövde"_s).size(), 1);
    EXPECT_EQ(partSuggestions(parts, u"pr-0"_s).size(), 10);
    EXPECT_EQ(partFormat(parts, u"PR-03"_s).format(1500), u"1500,00"_s);
    EXPECT_EQ(partFormat(parts, std::nullopt), CountFormat(0, u"adet"_s));
    EXPECT_EQ(partFormat(parts, u"YOK"_s), CountFormat(0, u"adet"_s));
    EXPECT_EQ(machineTypes({{u"1"_s, u"a"_s, u"CNC"_s}, {u"2"_s, u"b"_s, u"PRES"_s}, {u"3"_s, u"c"_s, u"CNC"_s}}),
              (QStringList{u"CNC"_s, u"PRES"_s}));
}

TEST(WorkOrdersLogic, ImportDialogTexts)
{
    const auto row = [](int n, QString customer, bool newCustomer, QStringList messages, bool existing) {
        ImportRow r;
        r.rowNumber = n;
        r.customer = std::move(customer);
        r.newCustomer = newCustomer;
        r.messages = std::move(messages);
        if (existing)
            r.existingOrder = ImportOrderRef{5, true, u"Açık"_s};
        return r;
    };
    const QList<ImportRow> rows{row(2, u"Yeni A"_s, true, {}, false), row(3, u"Eski"_s, false, {}, true),
                                row(4, u"Yeni A"_s, true, {}, true), row(5, u"Yeni B"_s, true, {u"x"_s}, false),
                                row(6, {}, false, {}, false)};
    EXPECT_EQ(importSummary(rows), u"Yeni 2  •  Güncellenecek 2  •  Hatalı 1 (aktarılmaz)"_s);
    bool danger = true;
    EXPECT_EQ(importCustomersLine(rows, true, &danger), u"Listeye eklenecek müşteriler: Yeni A"_s);
    EXPECT_FALSE(danger);
    EXPECT_EQ(
        importCustomersLine(rows, false, &danger),
        u"Listede olmayan müşteriler (Yeni A) eklenemez: \"Müşteri Düzenle\" yetkisi gerekir; bu satırlar aktarılmaz."_s);
    EXPECT_TRUE(danger);
    EXPECT_EQ(importAppliedCount(rows, true), 4);
    EXPECT_EQ(importAppliedCount(rows, false), 2);
    EXPECT_EQ(importCustomersLine({row(2, u"Bilinen"_s, false, {}, false)}, false, &danger), QString());
    EXPECT_FALSE(danger);

    EXPECT_EQ(importTarget(500), u"500"_s);
    EXPECT_EQ(importTarget(12.5), u"12,5"_s);
    EXPECT_EQ(importTarget(0.12345), u"0,1235"_s);

    EXPECT_EQ(importOutcomeText(5, 5, std::nullopt, false), u"5 iş emri aktarıldı."_s);
    EXPECT_EQ(importOutcomeText(2, 5, u"kırık"_s, false), u"2 iş emri aktarıldı, sonra hata oluştu: kırık"_s);
    EXPECT_EQ(importOutcomeText(2, 5, std::nullopt, true),
              u"2 iş emri aktarıldı; aktarma durduruldu, 3 iş emri aktarılmadı."_s);
}

TEST(WorkOrdersLogic, CustomerNames)
{
    const QList<Customer> customers{
        {1, u"Acme"_s, {}, true}, {2, u"Beta"_s, {}, false}, {3, u"Işık Kalıp"_s, {}, true}, {4, u"İNCİ"_s, {}, true}};
    EXPECT_TRUE(customerNameTaken(customers, 1, u" beta "_s)); // another customer in other case
    EXPECT_FALSE(customerNameTaken(customers, 1, u"ACME"_s));  // its own name in other case
    EXPECT_TRUE(customerNameTaken(customers, std::nullopt, u"acme"_s));
    EXPECT_FALSE(customerNameTaken(customers, std::nullopt, u"Gamma"_s));
    // Turkish capitals and small letters are the same name: I with ı, İ with i, and I with i as typed without them.
    for (const QString& name : {u"IŞIK KALIP"_s, u"ışık kalıp"_s, u"İnci"_s, u"inci"_s, u"INCI"_s})
        EXPECT_TRUE(customerNameTaken(customers, std::nullopt, name)) << name.toStdString();
    EXPECT_FALSE(customerNameTaken(customers, std::nullopt, u"ISIK KALIP"_s)); // S is not Ş
}

namespace {

struct ToolbarCase {
    int available;
    ToolbarFit fit;
};

void expectToolbarFits(const ToolbarWidths& widths, std::span<const ToolbarCase> cases)
{
    for (const ToolbarCase& c : cases) {
        SCOPED_TRACE(c.available);
        const ToolbarFit got = fitToolbar(c.available, widths);
        EXPECT_EQ(got.searchWidth, c.fit.searchWidth);
        EXPECT_EQ(got.gap, c.fit.gap);
        EXPECT_EQ(got.wordless, c.fit.wordless);
    }
}

} // namespace

// Fixed items 1,000 wide over ten items, the export buttons 150 with words and 80 without: the gaps give way
// first, then the search field down to its minimum, then the words; past that the full row wraps.
TEST(WorkOrdersToolbar, GapsThenSearchThenWordsGiveWay)
{
    const ToolbarWidths widths{1000, 10, 150, 80};
    const ToolbarCase cases[] = {
        {1498, {240, 12, false}},                          // everything at full size
        {1497, {240, 11, false}},                          // one pixel short: the gaps give first
        {1462, {240, 8, false}},  {1461, {239, 8, false}}, // gaps at their least: the search field gives
        {1402, {180, 8, false}},  {1401, {240, 9, true}},  // without words: again the gaps first
        {1350, {198, 8, true}},   {1332, {180, 8, true}},
        {1331, {240, 12, false}}, // nothing fits one line: the full row wraps
    };
    expectToolbarFits(widths, cases);
}

// The same row with a placeholder that wants 300 px: free room goes to the search field until its placeholder is
// whole, and no further; short of room it gives way as before.
TEST(WorkOrdersToolbar, FreeRoomWidensSearchToItsPlaceholder)
{
    const ToolbarWidths widths{1000, 10, 150, 80, 300};
    const ToolbarCase cases[] = {
        {1600, {300, 12, false}}, // more room than it wants
        {1558, {300, 12, false}}, // just its placeholder's width
        {1528, {270, 12, false}}, // the free room, all of it
        {1498, {240, 12, false}}, // no free room
        {1461, {239, 8, false}},  // short of room: as without a placeholder
    };
    expectToolbarFits(widths, cases);
}
