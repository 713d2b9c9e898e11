#pragma once

// Shared set-up of the personnel page suites: user U with every block, a page environment and the page itself.
// By default the clock stands at Monday 14 December 2026 12:00, U sees machine type CNC, and there are two CNC
// machines and three persons (the third inactive); a suite seeds its own floor by overriding seed().

#include "core/clock.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "personel_test_time.h"
#include "print_qt.h"
#include "shown_dialog.h"
#include "ui/personel/personel_page.h"

#include <QApplication>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

class PersonelPageFixture : public DbFixture {
protected:
    explicit PersonelPageFixture(const QStringList& extraTables = {})
        : DbFixture(extraTables
                    + QStringList{u"personelmachines"_s, u"personelmachines_log"_s, u"personel_plan"_s, u"personel"_s,
                                  u"ekranlar"_s, u"machines"_s, u"aclsections"_s, u"aclblocks"_s, u"users"_s,
                                  u"vardiya"_s, u"proc_calls"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        installFakePlatform();
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU) VALUES ('U', 'YONETICI')"_s);
        admin.exec(u"INSERT INTO aclblocks VALUES ('U', -1)"_s);
        seed();
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        ASSERT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }

    virtual void seed()
    {
        Clock::setForTesting([] { return at(14, 12); });
        freezeServerClock(at(14, 12));
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'CNC')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('M1', 'Torna 1', 'CNC', 1), ('M2', 'Torna 2', 'CNC', 1)"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, AKTIF) VALUES (1, 'Ayşe Kaya', 1), "
                   "(2, 'Ali Veli', 1), (3, 'Cem Pasif', 0)"_s);
    }

    void TearDown() override
    {
        page.reset();
        settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }

    // Opens the page and waits for its first load.
    PersonelPage& openPage(QSize size = {1400, 850})
    {
        page = std::make_unique<PersonelPage>(env->context());
        page->resize(size);
        page->show();
        EXPECT_TRUE(spinUntil([&] { return !page->loading(); }));
        return *page;
    }

    // n half-hour rows of a person on a machine from the first of the month on, one after another.
    // Whether a plan fill of the program's connection waits for the fill's lock that the test holds.
    bool fillWaits()
    {
        return admin.scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
                            "AND INFO LIKE '%PERSONEL_PLAN_FILL%'"_s)
            == u"1"_s;
    }
    void insertRows(int n, int person = 1, const QString& machine = u"M1"_s)
    {
        QStringList values;
        for (int i = 0; i < n; ++i) {
            const QDateTime start = at(1, 0).addSecs(qint64(i) * 1800);
            values << u"(%1, '%2', '%3', '%4', 'U')"_s.arg(person).arg(
                machine, start.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                start.addSecs(1800).toString(u"yyyy-MM-dd HH:mm:ss"_s));
        }
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "_s
                   + values.join(u", "_s));
    }

    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<PersonelPage> page;
};

} // namespace talvoro::test
