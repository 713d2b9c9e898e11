// DB: the screens are read from the test server.
#include "db_test_support.h"
#include "data/live_repository.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

// Reads one user's screens from a real server and checks that they come grouped by exact name,
// holding active machines ordered by display name.
TEST(LiveRepositoryTest, ActiveMachinesByDisplayNameGroupedByExactScreenName)
{
    resetDatabase();
    AdminConnection admin;
    admin.exec(QStringLiteral("INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('M1','Zeta',1),"
                              " ('M2','Alfa',1), ('M3','Beta',0), ('M4','Gama',1)"));
    admin.exec(QStringLiteral("INSERT INTO ekranlar VALUES ('ALI','Hol','M1'), ('ALI','Hol','M2'),"
                              " ('ALI','hol','M4'), ('ALI','Pasif','M3'), ('ALI','Yok','MX'), ('VELI','Hol','M1')"));
    TempFolder folder;
    auto db = openTestDatabase(folder);
    LiveRepository repository(*db);
    const QList<ScreenGroup> groups = run(repository.screenGroups(QStringLiteral("ALI")));
    // M2 (Alfa) precedes M1 (Zeta) although it was inserted later. M3 is inactive and MX has no
    // machine row, so Pasif and Yok give no group at all.
    const QList<ScreenGroup> want{{QStringLiteral("Hol"), {QStringLiteral("M2"), QStringLiteral("M1")}},
                                  {QStringLiteral("hol"), {QStringLiteral("M4")}}};
    EXPECT_EQ(groups, want);
    EXPECT_TRUE(run(repository.screenGroups(QStringLiteral("KIMSE"))).isEmpty());
}
