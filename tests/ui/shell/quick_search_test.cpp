// DB: the dialog loads machines, persons and parts from the test server.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "db_test_support.h"
#include "page_env.h"
#include "ui/shell/quick_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

namespace {

// Goes through fromUtf8 because the literals hold Turkish letters and the bullet sign.
QuickResult hit(QuickKind kind, const char* value, const char* label, const char* subtitle)
{
    return {kind, QString::fromUtf8(value), QString::fromUtf8(label), QString::fromUtf8(subtitle)};
}

// Keeps the order of the hits, so comparing against its result checks the sorting as well as the
// selection.
QStringList valuesOf(const QList<QuickResult>& hits)
{
    QStringList out;
    for (const QuickResult& h : hits)
        out << h.value;
    return out;
}

// Each pair is the page name, which becomes the hit's value, and the label that is searched and
// shown. The dialog tests rely on there being exactly two pages, and on isGuncelle being the
// second.
const QList<QPair<QString, QString>> kPages{{QStringLiteral("canliIzleme"), QStringLiteral("Canlı İzleme")},
                                            {QStringLiteral("isGuncelle"), QStringLiteral("İş Güncelle")}};

} // namespace

TEST(QuickMatches, SubstringOnLabelOrSubtitleInListOrder)
{
    const QList<QuickResult> all{
        hit(QuickKind::page, "canliIzleme", "Canlı İzleme", "Ekran"),
        hit(QuickKind::page, "isGuncelle", "İş Güncelle", "Ekran"),
        hit(QuickKind::machine, "M01", "Torna 1", "Makina • CNC"),
        hit(QuickKind::person, "7", "IŞIL KAYA", "Personel • Operatör • S-100"),
        hit(QuickKind::person, "8", "İLKER ÖZ", "Personel"),
        hit(QuickKind::part, "P-77", "P-77", "İş kodu • Flanş"),
    };
    struct Case {
        const char* query;
        QStringList values;
    };
    const Case cases[] = {
        {"", {"canliIzleme", "isGuncelle"}},
        {"   ", {"canliIzleme", "isGuncelle"}},
        {"makina", {"M01"}},
        {"ekran", {"canliIzleme", "isGuncelle"}},
        {"M01", {}},      // an id that is in neither label nor subtitle
        {"s-100", {"7"}}, // the registry number is in the subtitle
        {"p-77", {"P-77"}},
        {"  TORNA ", {"M01"}},
        {"i", {"canliIzleme", "isGuncelle", "M01", "7", "8", "P-77"}}, // dotted i finds capital I and İ
        {"ış", {}},                                                    // a dotless ı does not find a capital I
        {"ilker", {"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(valuesOf(quickMatches(all, QString::fromUtf8(c.query))), c.values);
    }
}

TEST(QuickMatches, CutAtFortyInListOrder)
{
    QList<QuickResult> all;
    // All fifty labels contain the letter, X0 to X49, so only the limit can shorten the result.
    // The lower-case query also has to match the capital X.
    for (int i = 0; i < 50; ++i)
        all << QuickResult{QuickKind::part, QString::number(i), QStringLiteral("X%1").arg(i),
                           QStringLiteral("İş kodu • ")};
    const QList<QuickResult> got = quickMatches(all, QStringLiteral("x"));
    // Fatal because first() and last() need a list that is not empty.
    ASSERT_EQ(got.size(), 40);
    EXPECT_EQ(got.first().value, QStringLiteral("0"));
    EXPECT_EQ(got.last().value, QStringLiteral("39"));
}

TEST(QuickHits, RowsMakeTheirSubtitlesAndNullsAreOmitted)
{
    // Builds a row as a query would return it; an empty QVariant plays the part of a NULL column.
    auto row = [](QVariantMap m) {
        return RowValues::fromMap(m);
    };
    struct Case {
        const char* name;
        QuickResult got;
        QString subtitle;
    };
    // For a person, a NULL column takes its separator with it: without GOREV the result is
    // "Personel • 9", with no doubled bullet, and without both it is the bare "Personel". A part
    // differs, since a NULL PARTTEXT leaves the prefix with its trailing bullet and space.
    const Case cases[] = {
        {"machine", quickMachineHit(row({{"MACHINEID", "M1"}, {"MACHINETEXT", "Pres"}, {"MACHINETYPE", "PRES"}})),
         QStringLiteral("Makina • PRES")},
        {"person both",
         quickPersonHit(row({{"PERSONELID", "3"}, {"ADSOYAD", "A"}, {"GOREV", "Usta"}, {"SICILNO", "9"}})),
         QStringLiteral("Personel • Usta • 9")},
        {"person no duty",
         quickPersonHit(row({{"PERSONELID", "3"}, {"ADSOYAD", "A"}, {"GOREV", QVariant()}, {"SICILNO", "9"}})),
         QStringLiteral("Personel • 9")},
        {"person none",
         quickPersonHit(row({{"PERSONELID", "3"}, {"ADSOYAD", "A"}, {"GOREV", QVariant()}, {"SICILNO", QVariant()}})),
         QStringLiteral("Personel")},
        {"part null text", quickPartHit(row({{"PARTID", "P1"}, {"PARTTEXT", QVariant()}})),
         QStringLiteral("İş kodu • ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.subtitle, c.subtitle);
    }
}

// Runs the dialog against the test database. The rows are inserted once for the suite and the
// tests only read them, while each test opens its own connection, session and page environment. A
// test can therefore close its connection without disturbing the next one.
class QuickSearchDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        addLoginUser(admin, QStringLiteral("ALI"));
        // M2 goes in before M1, so finding them as M1, M2 shows that the list does not follow the
        // order of insertion. M4 also matches "torna" but is inactive, so it must stay out of the
        // results.
        admin.exec(QStringLiteral("INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES"
                                  " ('M2','Torna B','CNC',1), ('M1','Torna A','CNC',1), ('M3','Pres','PRES',1),"
                                  " ('M4','Torna Eski','CNC',0)"));
        // The two active persons each lack a different column, which exercises both shortened
        // subtitles. The inactive third must not appear.
        admin.exec(
            QStringLiteral("INSERT INTO personel (ADSOYAD, SICILNO, GOREV, AKTIF) VALUES"
                           " ('Zeki Tan', NULL, 'Usta', 1), ('Ayşe Er', '12', NULL, 1), ('Eski Kişi', NULL, NULL, 0)"));
        admin.exec(QStringLiteral("INSERT INTO parts (PARTID, PARTTEXT) VALUES ('P-2','Mil'), ('P-1', NULL)"));
    }
    void SetUp() override
    {
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, QStringLiteral("2.0.0.1"));
        // load() reports success as nullopt. A failure here is fatal, and the test body is then
        // skipped instead of running without a loaded user.
        ASSERT_EQ(run(session->load(QStringLiteral("ALI"))), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    // Events are processed after the change so that work the dialog has queued is done before the
    // caller looks at the matches.
    void type(QuickSearchDialog& d, const QString& text)
    {
        d.field()->setText(text);
        QCoreApplication::processEvents();
    }
    // Members are destroyed in reverse order: the environment first, then the session, the
    // database and last the folder. Keep this order, since each of the first two is built on the
    // ones declared above it.
    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
};

TEST_F(QuickSearchDialogTest, LoadsAllowedActiveHitsAfterThePagesInQueryOrder)
{
    // Quick statements may be taken by the caller at once, so the whole load can end inside show(): the first
    // statement waits on the server until the loading state is seen.
    AdminConnection admin;
    admin.exec(QStringLiteral("LOCK TABLES machines WRITE"));
    QuickSearchDialog d(env->context(), kPages);
    d.show();
    EXPECT_TRUE(d.loading());
    // The pages come from the caller, so they are listed before the server has answered anything.
    EXPECT_EQ(d.matches().size(), 2);
    admin.exec(QStringLiteral("UNLOCK TABLES"));
    ASSERT_TRUE(spinUntil([&] { return !d.loading(); }));
    EXPECT_EQ(d.errorText(), QString());
    EXPECT_EQ(d.matches().size(), 2); // an empty query lists only the pages
    type(d, QStringLiteral(" "));
    type(d, QStringLiteral("torna"));
    EXPECT_EQ(valuesOf(d.matches()), (QStringList{"M1", "M2"}));
    type(d, QStringLiteral("personel"));
    // Every person matches through the subtitle's first word. The size check is fatal because the
    // next lines index the list.
    ASSERT_EQ(d.matches().size(), 2);
    EXPECT_EQ(d.matches()[0].label, QStringLiteral("Ayşe Er"));
    EXPECT_EQ(d.matches()[0].subtitle, QStringLiteral("Personel • 12"));
    EXPECT_EQ(d.matches()[1].subtitle, QStringLiteral("Personel • Usta"));
    // P-1 has a NULL text and is still found, because its id is in the label.
    type(d, QStringLiteral("p-"));
    EXPECT_EQ(valuesOf(d.matches()), (QStringList{"P-1", "P-2"}));
}

TEST_F(QuickSearchDialogTest, ArrowsMoveWithinTheMatchesAndEnterChoosesOnlyWhenThereIsOne)
{
    QuickSearchDialog d(env->context(), kPages);
    d.show();
    ASSERT_TRUE(spinUntil([&] { return !d.loading(); }));
    type(d, QStringLiteral("yokboyle"));
    // With no match, Enter must neither close the dialog nor set a choice.
    QTest::keyClick(d.field(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.chosen(), std::nullopt);
    EXPECT_EQ(d.emptyText(), QStringLiteral("Sonuç yok."));

    type(d, QStringLiteral("torna"));
    // The selection stops at both ends instead of wrapping: Up at position 0 stays there, and the
    // second Down stays at 1, the last of the two machines.
    QTest::keyClick(d.field(), Qt::Key_Up);
    EXPECT_EQ(d.selectedPosition(), 0);
    QTest::keyClick(d.field(), Qt::Key_Down);
    QTest::keyClick(d.field(), Qt::Key_Down);
    EXPECT_EQ(d.selectedPosition(), 1);
    type(d, QStringLiteral("torn")); // a text change resets the position
    EXPECT_EQ(d.selectedPosition(), 0);
    // Position 1 of M1, M2 is M2, the value expected below. Enter on the keypad has to work like
    // the Return key used above.
    QTest::keyClick(d.field(), Qt::Key_Down);
    QTest::keyClick(d.field(), Qt::Key_Enter);
    EXPECT_FALSE(d.isVisible());
    ASSERT_TRUE(d.chosen().has_value());
    EXPECT_EQ(d.chosen()->value, QStringLiteral("M2"));
    EXPECT_EQ(d.chosen()->kind, QuickKind::machine);
}

TEST_F(QuickSearchDialogTest, FailedLoadKeepsThePagesSearchable)
{
    // Closing the connection before the dialog is built makes its load fail. The pages do not
    // depend on the load, so they must stay searchable beside the error text.
    run(db->close());
    QuickSearchDialog d(env->context(), kPages);
    d.show();
    ASSERT_TRUE(spinUntil([&] { return !d.loading(); }));
    EXPECT_EQ(d.errorText(),
              QStringLiteral("Arama listesi yüklenemedi: ") + friendlyError(DbStateError(kNoConnection)));
    type(d, QStringLiteral("iş"));
    EXPECT_EQ(valuesOf(d.matches()), QStringList{"isGuncelle"});
}

TEST_F(QuickSearchDialogTest, LoadFinishingAfterCloseIsIgnored)
{
    // The load's first statement waits on the server until the dialog is closed, however fast it would answer.
    AdminConnection admin;
    admin.exec(QStringLiteral("LOCK TABLES machines WRITE"));
    QuickSearchDialog d(env->context(), kPages);
    d.show();
    // Closes the dialog while its first statement is still held by the lock, so the answer arrives
    // when nobody wants it.
    d.reject();
    admin.exec(QStringLiteral("UNLOCK TABLES"));
    // Each statement of the load is queued as the one before it answers: none pending means the load has ended.
    ASSERT_TRUE(spinUntil([&] { return db->pending() == 0; }));
    // The late answer is dropped entirely: the loading state is never cleared, and the machines
    // are not added, so "torna" finds nothing although the server has returned its rows.
    EXPECT_TRUE(d.loading());
    EXPECT_EQ(d.matches().size(), 2);
    type(d, QStringLiteral("torna"));
    EXPECT_TRUE(d.matches().isEmpty());
}

TEST_F(QuickSearchDialogTest, ShowReturnsTheTappedHitOrNoneOnEscape)
{
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    // The dialog already exists as a child of the parent when the call returns. The task completes
    // only when the dialog closes, so the test drives the dialog first and runs the task
    // afterwards.
    auto task = showQuickSearch(&parent, env->context(), kPages);
    QuickSearchDialog* d = parent.findChild<QuickSearchDialog*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !d->loading(); }));
    QListWidget* list = d->list();
    // The query is empty, so the list holds just the pages and item 1 is isGuncelle. The click
    // goes to the viewport because visualItemRect gives viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    const std::optional<QuickResult> got = run(std::move(task));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->value, QStringLiteral("isGuncelle"));

    auto second = showQuickSearch(&parent, env->context(), kPages);
    QuickSearchDialog* d2 = nullptr;
    // The first dialog may still be among the parent's children, so the visible one is picked.
    for (QuickSearchDialog* c : parent.findChildren<QuickSearchDialog*>())
        if (c->isVisible())
            d2 = c;
    ASSERT_NE(d2, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !d2->loading(); }));
    QTest::keyClick(d2->field(), Qt::Key_Escape);
    EXPECT_EQ(run(std::move(second)), std::nullopt);
}

namespace {
// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_warnings;
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}
} // namespace

// A font sized in pixels reports a point size of -1. Painting code that derived a smaller font
// from that number would make Qt print a warning, so the test draws the dialog and expects none.
TEST_F(QuickSearchDialogTest, SubtitlesAreDrawnWithThePixelSizedApplicationFont)
{
    // The application font is shared by the whole process, so it is kept here and put back after
    // the drawing.
    const QFont before = QApplication::font();
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14); // the program's font is sized in pixels
    QApplication::setFont(font);
    QuickSearchDialog d(env->context(), kPages);
    d.show();
    ASSERT_TRUE(spinUntil([&] { return !d.loading(); }));
    type(d, QStringLiteral("personel"));
    ASSERT_EQ(d.matches().size(), 2);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    // grab() paints the dialog before it returns, so warnings from the drawing fall between
    // installing and restoring the handler. The person hits make sure that rows with subtitles are
    // painted.
    d.grab();
    qInstallMessageHandler(previous);
    QApplication::setFont(before);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QStringLiteral("\n")).toStdString();
}
