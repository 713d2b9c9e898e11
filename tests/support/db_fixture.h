#pragma once

#include "db_test_support.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace talvoro::test {

// The frame of a suite against the test server: both schemas reloaded once per suite, the suite's tables
// emptied before each test, the program's connection open with every statement it starts recorded, and the
// server clock frozen on request. A suite names its tables in its constructor:
//
//   class ScrapTest : public DbFixture {
//   protected:
//       ScrapTest() : DbFixture({u"scrap"_s, u"scrap_log"_s}) {}
//   };
class DbFixture : public ::testing::Test {
protected:
    // Tables emptied before each test, in this order (children before their parents).
    explicit DbFixture(QStringList tables = {});

    static void SetUpTestSuite() { resetDatabase(); }
    void SetUp() override;
    void TearDown() override;

    // NOW() of the program's connection and of the admin connection stays at this local time until the next
    // call. The statement that does it is not recorded.
    void freezeServerClock(const QDateTime& now);

    // The statements the program started since the test began or since the last call.
    QStringList takeStatements();

    TempFolder folder;
    AdminConnection admin;
    std::unique_ptr<AppDatabase> db;
    QStringList statements;

private:
    QStringList m_tables;
};

} // namespace talvoro::test
