#pragma once

#include "data/database.h"
#include "db_test_support.h"
#include "run_task.h"
#include "spin_until.h"
#include "tcp_proxy.h"
#include "test_env.h"

#include <QString>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

// The program's own connection through a proxy that the test can cut, with the test's frozen server clock, and
// the session it holds on the server. A trigger that waits for a lock the test holds stops a write at the moment
// the test chooses; the cut comes then.
class ProxiedConnection {
public:
    explicit ProxiedConnection(const QString& frozenNow)
        : proxy(quint16(TestDbInfo::get().port)), db(makeTestSettings(folder, u"dbport=%1"_s.arg(proxy.port())))
    {
        open(frozenNow);
    }

    // Opens (again) and freezes the clock of the new session.
    void open(const QString& frozenNow)
    {
        run(db.open());
        run(db.execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, frozenNow}}));
        connectionId = run(db.query(u"SELECT CONNECTION_ID() AS C"_s)).first().str(u"C"_s);
    }
    // True once the session waits for a user lock.
    bool waitForUserLock(AdminConnection& admin) const
    {
        const QString waiting =
            u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND STATE = 'User lock'"_s.arg(
                connectionId);
        return spinUntil([&] { return admin.scalar(waiting) == u"1"_s; }, 20000);
    }
    // True once the cut session is gone from the server, its open transaction rolled back.
    bool waitForSessionEnd(AdminConnection& admin) const
    {
        const QString alive = u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(connectionId);
        return spinUntil([&] { return admin.scalar(alive) == u"0"_s; }, 20000);
    }

    TcpProxy proxy;
    TempFolder folder;
    AppDatabase db;
    QString connectionId;
};

} // namespace talvoro::test
