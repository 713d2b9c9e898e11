// DB: scrap records on the test server.
#include "core/errors.h"
#include "data/scrap_repository.h"
#include "db_fixture.h"
#include "print_qt.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class ScrapRepositoryTest : public DbFixture {
protected:
    ScrapRepositoryTest() : DbFixture({u"scrap"_s, u"scrap_log"_s, u"scrap_reasons"_s}) {}
};

} // namespace

TEST_F(ScrapRepositoryTest, InsertOneRowPerShiftAndReadTheDay)
{
    ScrapRepository repo(*db);
    const ShiftQuantities split = splitByProduction({{u"V1"_s, 50}, {u"V2"_s, 30}, {u"V3"_s, 20}}, 0, 7);
    run(repo.insert(split, QDate(2026, 12, 14), u"M1"_s, u"P1"_s, u"Çapak"_s, std::nullopt, u"ahmet"_s));
    run(repo.insert({{u"V1"_s, 1.25}}, QDate(2026, 12, 15), u"M1"_s, u"P1"_s, std::nullopt, u"not"_s, u"ahmet"_s));
    EXPECT_EQ(admin.rows(u"SELECT MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, IFNULL(REASON, '-'), "
                         "IFNULL(NOTE, '-'), USERNAME FROM scrap ORDER BY ID"_s),
              (std::vector<std::vector<QString>>{
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V1"_s, u"4.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V2"_s, u"2.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V3"_s, u"1.0000"_s, u"Çapak"_s, u"-"_s, u"ahmet"_s},
                  {u"M1"_s, u"P1"_s, u"2026-12-15"_s, u"V1"_s, u"1.2500"_s, u"-"_s, u"not"_s, u"ahmet"_s}}));

    const QList<ScrapEntry> day = run(repo.forDay(QDate(2026, 12, 14)));
    ASSERT_EQ(day.size(), 3);
    EXPECT_EQ(day[0].shiftName, u"V1"_s);
    EXPECT_EQ(day[0].quantity, 4.0);
    EXPECT_EQ(day[0].reason, u"Çapak"_s);
    EXPECT_EQ(day[0].note, std::nullopt);

    run(repo.update(day[1], 2.5, std::nullopt, u"düzeltildi"_s, u"mehmet"_s));
    EXPECT_EQ(
        admin.rows(u"SELECT VARDIYA_NAME, ADET, IFNULL(REASON, '-'), NOTE, UPDATED_BY, USERNAME FROM scrap "
                   "WHERE ID = %1"_s.arg(day[1].id)),
        (std::vector<std::vector<QString>>{{u"V2"_s, u"2.5000"_s, u"-"_s, u"düzeltildi"_s, u"mehmet"_s, u"ahmet"_s}}));
}

TEST_F(ScrapRepositoryTest, DeleteCopiesTheRecordFirst)
{
    admin.exec(u"INSERT INTO scrap (ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME) "
               "VALUES (41, 'M1', 'P1', '2026-12-14', 'V1', 3, 'Çapak', 'ahmet')"_s);
    ScrapRepository repo(*db);
    statements.clear();
    run(repo.deleteOne(41, u"zeynep"_s));
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements[0], u"START TRANSACTION"_s);
    EXPECT_TRUE(statements[1].startsWith(u"INSERT INTO scrap_log"_s));
    EXPECT_EQ(statements[2], u"DELETE FROM scrap WHERE ID =:ID"_s);
    EXPECT_EQ(statements[3], u"COMMIT"_s);
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"0"_s);
    EXPECT_EQ(admin.rows(u"SELECT ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, USERNAME, DELETED_BY "
                         "FROM scrap_log"_s),
              (std::vector<std::vector<QString>>{{u"41"_s, u"M1"_s, u"P1"_s, u"2026-12-14"_s, u"V1"_s, u"3.0000"_s,
                                                  u"Çapak"_s, u"ahmet"_s, u"zeynep"_s}}));
}

TEST_F(ScrapRepositoryTest, AChangeOfARecordAnotherClientDeletedFailsAndWritesNothing)
{
    admin.exec(u"INSERT INTO scrap (ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) "
               "VALUES (41, 'M1', 'P1', '2026-12-14', 'V1', 3, 'ahmet')"_s);
    ScrapRepository repo(*db);
    const QList<ScrapEntry> listed = run(repo.forDay(QDate(2026, 12, 14)));
    ASSERT_EQ(listed.size(), 1);
    admin.exec(u"DELETE FROM scrap WHERE ID = 41"_s);
    try {
        run(repo.update(listed[0], 5, u"Çapak"_s, std::nullopt, u"zeynep"_s));
        ADD_FAILURE() << "told as written";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"Fire kaydı bulunamadı; silinmiş olabilir."_s);
    }
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM scrap"_s), u"0"_s);
}

TEST_F(ScrapRepositoryTest, ReasonsInTheirOrder)
{
    admin.exec(u"INSERT INTO scrap_reasons (REASON, SIRA) VALUES ('Ölçü', 2), ('Çapak', 1), ('Ayar', 2)"_s);
    ScrapRepository repo(*db);
    EXPECT_EQ(run(repo.reasons()), (QStringList{u"Çapak"_s, u"Ayar"_s, u"Ölçü"_s}));
}
