// DB: the screens are read from the test server.
#include "db_test_support.h"
#include "ui/widgets/screen_groups.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

// Loads one user's screen groups through real tables and checks which rows survive, their order
// and their grouping. Each test run starts from a reset database, so the rows inserted here are
// the whole input.
TEST(LoadScreenGroups, ActiveMachinesByDisplayNameGroupedByExactScreenName)
{
    resetDatabase();
    AdminConnection admin;
    admin.exec(QStringLiteral("INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE) VALUES ('M1','Zeta',1),"
                              " ('M2','Alfa',1), ('M3','Beta',0), ('M4','Gama',1)"));
    admin.exec(QStringLiteral("INSERT INTO ekranlar VALUES ('ALI','Hol','M1'), ('ALI','Hol','M2'),"
                              " ('ALI','hol','M4'), ('ALI','Pasif','M3'), ('ALI','Yok','MX'), ('VELI','Hol','M1')"));
    TempFolder folder;
    auto db = openTestDatabase(folder);
    const QList<ScreenGroup> groups = run(loadScreenGroups(*db, QStringLiteral("ALI")));
    // By display name ALI's active machines run Alfa (M2), Gama (M4), Zeta (M1), so Hol holds M2
    // before M1. The inactive M3 and the unknown MX drop out with their screens.
    const QList<ScreenGroup> want{{QStringLiteral("Hol"), {QStringLiteral("M2"), QStringLiteral("M1")}},
                                  {QStringLiteral("hol"), {QStringLiteral("M4")}}};
    EXPECT_EQ(groups, want);
    EXPECT_TRUE(run(loadScreenGroups(*db, QStringLiteral("KIMSE"))).isEmpty());
}
