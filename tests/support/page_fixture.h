#pragma once

#include "core/clock.h"
#include "data/session.h"
#include "db_fixture.h"
#include "fake_platform.h"
#include "page_env.h"
#include "test_values.h"

#include <QApplication>
#include <QSize>

#include <memory>

namespace talvoro::test {

// The frame of a page suite against the test server: the fake platform services, the program's and the
// server's clocks frozen at one moment, the login user "U" (every right) with its session and the page's
// environment. The page goes first at the end, then the environment, the session and the connection.
//
//   class ScrapPageTest : public PageFixture<ScrapPage> {
//   protected:
//       ScrapPageTest() : PageFixture({u"scrap"_s, ...}, u"2026-12-11 10:00:00"_s) {}
//   };
template <typename Page>
class PageFixture : public DbFixture {
protected:
    // Tables as DbFixture takes them; `now` as "yyyy-MM-dd HH:mm:ss" for both clocks.
    PageFixture(QStringList tables, QString now) : DbFixture(std::move(tables)), m_now(std::move(now)) {}

    void SetUp() override
    {
        using namespace Qt::Literals::StringLiterals;
        DbFixture::SetUp();
        platform = installFakePlatform();
        const QDateTime now = at(m_now);
        Clock::setForTesting([now] { return now; });
        freezeServerClock(now);
        addLoginUser(admin, u"U"_s);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        EXPECT_EQ(run(session->load(u"U"_s)), std::nullopt);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    void TearDown() override
    {
        page.reset();
        if (db)
            settle(*db);
        env.reset();
        session.reset();
        Clock::resetForTesting();
        DbFixture::TearDown();
    }

    // The page shown at this size once its start and first load are over.
    Page& open(QSize size)
    {
        page = std::make_unique<Page>(env->context());
        page->resize(size);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->starting() && !page->loading(); }));
        return *page;
    }

    // The modal dialog of this type once it is up; null (and a failure) when none comes.
    template <typename Dialog>
    Dialog* waitDialog()
    {
        Dialog* d = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (d = qobject_cast<Dialog*>(QApplication::activeModalWidget())); }));
        return d;
    }

    FakePlatform platform{};
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
    std::unique_ptr<Page> page;

private:
    QString m_now;
};

} // namespace talvoro::test
