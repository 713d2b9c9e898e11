// DB: a repository's write of one statement whose answer was lost with the connection is told as possibly stored.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "cut_session.h"
#include "data/lookup_repository.h"
#include "data/personel_repository.h"
#include "data/settings_repository.h"
#include "data/workorder_repository.h"
#include "db_fixture.h"
#include "run_task.h"
#include "spin_until.h"

#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sends single-statement repository writes through a proxy that drops the server's answer, then
// cuts the connection, and checks what the caller is told. The small coroutines give different
// repository calls one signature, so that a table can pair each with its setup rows and a query
// that turns to 1 once the write stands. For each case the test starts the write, waits on the
// separate admin connection until the change is stored, cuts, and then awaits the result. A cut
// before that point would test a different outcome.
class LoneWriteCutTest : public DbFixture {
protected:
    LoneWriteCutTest() : DbFixture({u"customers"_s, u"ekranlar"_s, u"tvscreenmachines"_s, u"personel"_s}) {}
    void TearDown() override
    {
        // Takes both kesik and kesik2 and leaves the other units in place; units is not in the
        // constructor's table list.
        admin.exec(u"DELETE FROM units WHERE UNIT LIKE 'kesik%'"_s);
        DbFixture::TearDown();
    }
};

QCoro::Task<void> insertCustomer(AppDatabase& db)
{
    // The repository lives in the coroutine's frame, so it stays alive while the write waits for
    // its answer.
    WorkOrderRepository repo(db);
    co_await repo.saveCustomer(u"Kesik"_s);
}

QCoro::Task<void> updateCustomer(AppDatabase& db)
{
    WorkOrderRepository repo(db);
    co_await repo.saveCustomer(u"Kesik"_s, 7);
}

QCoro::Task<void> insertUnit(AppDatabase& db)
{
    LookupRepository repo(db);
    co_await repo.insert(LookupList::units(), {u"kesik"_s, 3, 1});
}

QCoro::Task<void> reorderUnit(AppDatabase& db)
{
    LookupRepository repo(db);
    // The name stays the same, so this is a single statement without a transaction, unlike a
    // rename.
    co_await repo.update(LookupList::units(), u"kesik2"_s, {u"kesik2"_s, 9, 2});
}

QCoro::Task<void> saveGeneral(AppDatabase& db)
{
    SettingsRepository repo(db);
    // The 9 is what lands in PARTID_LENGTH; the setup puts 7 there, so the change can be seen.
    co_await repo.saveGeneral(2.5, 9, 3, 4);
}

QCoro::Task<void> removeTvScreenMachine(AppDatabase& db)
{
    SettingsRepository repo(db);
    co_await repo.removeTvScreenMachine(u"5"_s, u"M1"_s);
}

QCoro::Task<void> removeUserScreenMachine(AppDatabase& db)
{
    SettingsRepository repo(db);
    co_await repo.removeUserScreenMachine(u"ali"_s, u"E1"_s, u"M1"_s);
}

QCoro::Task<void> deleteUserScreen(AppDatabase& db)
{
    SettingsRepository repo(db);
    co_await repo.deleteUserScreen(u"ali"_s, u"E1"_s);
}

QCoro::Task<void> insertPerson(AppDatabase& db)
{
    PersonelRepository repo(db);
    Personel person;
    // No id is set here, so save inserts; updatePerson gives id 7 and changes that row instead.
    person.name = u"Kesik Kişi"_s;
    co_await repo.save(person, u"admin"_s);
}

QCoro::Task<void> updatePerson(AppDatabase& db)
{
    PersonelRepository repo(db);
    Personel person;
    person.id = 7;
    person.name = u"Kesik Kişi"_s;
    co_await repo.save(person, u"admin"_s);
}

QCoro::Task<void> activatePerson(AppDatabase& db)
{
    PersonelRepository repo(db);
    co_await repo.setActive(7, true, u"admin"_s);
}

} // namespace

// Each write of one statement outside a transaction: its answer cut after it went out, the server may have stored
// it, so it is raised as CommitUncertain and told as possibly stored, made once only.
TEST_F(LoneWriteCutTest, ALoneWriteWhoseAnswerWasLostIsUncertain)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(AppDatabase&)> write;
        QString setup;   // rows the write works on
        // Must not give 1 beforehand, or the wait below would end too soon. Removals turn the
        // count round: one row gives 1 - 1 = 0, none gives 1 - 0 = 1.
        QString written; // 1 once the write stands on the server
    };
    const Case cases[] = {
        {"customer insert", insertCustomer, {}, u"SELECT COUNT(*) FROM customers WHERE NAME = 'Kesik'"_s},
        {"customer update", updateCustomer, u"INSERT INTO customers (ID, NAME) VALUES (7, 'Eski')"_s,
         u"SELECT COUNT(*) FROM customers WHERE NAME = 'Kesik'"_s},
        {"lookup entry insert", insertUnit, {}, u"SELECT COUNT(*) FROM units WHERE UNIT = 'kesik'"_s},
        {"lookup entry reorder", reorderUnit, u"INSERT INTO units (UNIT, DECIMALS, SIRA) VALUES ('kesik2', 0, 1)"_s,
         u"SELECT COUNT(*) FROM units WHERE UNIT = 'kesik2' AND SIRA = 9"_s},
        {"general settings", saveGeneral, u"UPDATE ayarlar SET PARTID_LENGTH = 7"_s,
         u"SELECT COUNT(*) FROM ayarlar WHERE PARTID_LENGTH = 9"_s},
        {"tv screen machine removal", removeTvScreenMachine,
         u"INSERT INTO tvscreenmachines (TVSCREENID, MACHINEID) VALUES (5, 'M1')"_s,
         u"SELECT 1 - COUNT(*) FROM tvscreenmachines"_s},
        {"user screen machine removal", removeUserScreenMachine,
         u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ali', 'E1', 'M1')"_s,
         u"SELECT 1 - COUNT(*) FROM ekranlar"_s},
        {"user screen removal", deleteUserScreen,
         u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES ('ali', 'E1', 'M2')"_s,
         u"SELECT 1 - COUNT(*) FROM ekranlar"_s},
        {"person insert", insertPerson, {}, u"SELECT COUNT(*) FROM personel WHERE ADSOYAD = 'Kesik Kişi'"_s},
        {"person update", updatePerson, u"INSERT INTO personel (PERSONELID, ADSOYAD) VALUES (7, 'Eski')"_s,
         u"SELECT COUNT(*) FROM personel WHERE ADSOYAD = 'Kesik Kişi'"_s},
        {"person made active", activatePerson,
         u"INSERT INTO personel (PERSONELID, ADSOYAD, AKTIF) VALUES (7, 'Eski', 0)"_s,
         u"SELECT COUNT(*) FROM personel WHERE AKTIF = 1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the case before would mislead the query: the Kesik left by the customer insert
        // would make the update's count 2, and the wait for 1 would fail.
        for (const QString& table : {u"customers"_s, u"ekranlar"_s, u"tvscreenmachines"_s, u"personel"_s})
            admin.exec(u"DELETE FROM "_s + table);
        admin.exec(u"DELETE FROM units WHERE UNIT LIKE 'kesik%'"_s);
        if (!c.setup.isEmpty())
            admin.exec(c.setup);
        ProxiedConnection cut(u"2026-12-14 10:00:00"_s);
        int writes = 0;
        // Connected before the write is called, since a QCoro task runs at once up to its first
        // wait.
        const QMetaObject::Connection hook =
            QObject::connect(&cut.db, &AppDatabase::statementStarted, [&](const QString& sql) {
                // Reads keep their answers; a write that first waits for one would otherwise not
                // go out.
                if (sql.startsWith(u"SELECT"_s))
                    return;
                ++writes;
                cut.proxy.dropAnswers();
            });
        QCoro::Task<void> writing = c.write(cut.db);
        ASSERT_TRUE(spinUntil([&] { return admin.scalar(c.written) == u"1"_s; }));
        // The change stands and the client still waits, so the cut takes away just the
        // confirmation.
        cut.proxy.cut();
        try {
            run(std::move(writing));
            ADD_FAILURE() << "answered through a cut connection";
        } catch (const CommitUncertain& e) {
            EXPECT_EQ(friendlyErrorText(e),
                      u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş "
                      "olabilir. Yeniden denemeden önce listeye bakın."_s);
        } catch (const std::exception& e) {
            // Another error would tell the user that the write failed and invite a second one on
            // top of the stored change.
            ADD_FAILURE() << "raised as surely failed: " << e.what();
        }
        // The lambda refers to locals of this pass, so it is taken off before they end.
        QObject::disconnect(hook);
        EXPECT_EQ(writes, 1) << "never made again";
        // With the session over, a rollback at its end would show in the count below.
        ASSERT_TRUE(cut.waitForSessionEnd(admin));
        EXPECT_EQ(admin.scalar(c.written), u"1"_s);
        run(cut.db.close());
    }
}
