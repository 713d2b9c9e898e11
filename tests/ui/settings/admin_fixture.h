/*
 * Gives each test the same small starting state: SERVIS as the service account, ALI as the one
 * ordinary user with a screen row, and one CNC machine. SetUp goes from tables to install
 * configuration to session to page environment, since each step builds on the one before. open()
 * shows a settings widget in that environment. TearDown takes things down the other way round,
 * widget first, and resets the clock and the configuration.
 */
#pragma once

// The administration tabs' fixture: the privileged account's session on the test server, with the tables those
// tabs write emptied and the release store cleared.
#include "core/clock.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <memory>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

class AdminTest : public DbFixture {
protected:
    AdminTest()
        : DbFixture({u"users"_s, u"aclblocks"_s, u"aclsections"_s, u"ekranlar"_s, u"userlogs"_s, u"machines"_s,
                     u"mylog"_s, u"parts"_s, u"stopnotes"_s, u"stop_reasons"_s, u"scrap"_s, u"scrap_reasons"_s})
    {}
    void SetUp() override
    {
        DbFixture::SetUp();
        platform = std::make_unique<FakePlatform>(installFakePlatform());
        gui.exec(u"DELETE FROM app_releases"_s);
        gui.exec(u"DELETE FROM app_release_chunks"_s);
        // Also dropped in TearDown: a trigger left in the database would make later inserts fail.
        for (const char* t : {"test_aclblocks_fail", "test_mylog_fail"})
            admin.exec(u"DROP TRIGGER IF EXISTS "_s + QString::fromLatin1(t));
        admin.exec(u"DELETE FROM ayarlar"_s);
        admin.exec(u"INSERT INTO ayarlar (ID, PARTID_LENGTH) VALUES (1, 7)"_s);
        addLoginUser(admin, u"SERVIS"_s);
        addLoginUser(admin, u"ALI"_s, u"BIRIM AMIRI"_s);
        admin.exec(u"UPDATE users SET TANIM = 'Ali Kaya', UPDATE_INTERVAL = 9000 WHERE USERNAME = 'ALI'"_s);
        admin.exec(u"INSERT INTO ekranlar VALUES ('ALI', 'Hat 1', 'M1')"_s);
        admin.exec(
            u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES ('M9', 'Torna', 'CNC', 1)"_s);
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);
        session = std::make_unique<UserSession>(*db, u"2.0.9.10"_s);
        ASSERT_EQ(run(session->load(u"SERVIS"_s, true)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    void TearDown() override
    {
        widget.reset();
        env.reset();
        // GoogleTest runs TearDown after a failed SetUp too, so the database may be absent here.
        if (db)
            settle(*db);
        session.reset();
        Clock::resetForTesting();
        InstallConfig::resetCurrentForTesting();
        for (const char* t : {"test_aclblocks_fail", "test_mylog_fail"})
            admin.exec(u"DROP TRIGGER IF EXISTS "_s + QString::fromLatin1(t));
        // Puts the column back if a test stopped between its two renames; otherwise the statement
        // does nothing.
        admin.exec(u"ALTER TABLE aclblocks RENAME COLUMN IF EXISTS TAGID_GONE TO TAGID"_s);
        DbFixture::TearDown();
    }
    template <typename W>
    W& open()
    {
        return showSettingsWidget<W>(env->context(), widget);
    }

    // The release tables are cleared through this connection, the other tables through admin.
    AdminConnection gui{u"Talvoro_GUI"_s};
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<QWidget> widget;
};


} // namespace talvoro::test
