// DB
// The migration scripts of db/migrations bring a database made from an earlier schema to db/schema.sql, and
// running one again changes nothing.

#include "db_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The compound statement between "DELIMITER //" and "//", as the mariadb client would send it.
QString compoundStatementOf(const QString& file)
{
    QFile f(sourcePath(file));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the migration");
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype from = text.indexOf(u"DELIMITER //"_s);
    const qsizetype to = text.indexOf(u"END//"_s, from);
    if (from < 0 || to < 0)
        throw std::runtime_error("no compound statement in the migration");
    const qsizetype body = from + qsizetype(u"DELIMITER //"_s.size());
    return text.mid(body, to + 3 - body).trimmed();
}

QString mylogIndexColumns(AdminConnection& admin)
{
    return admin.scalar(u"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS "
                        "WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME = 'mylog' AND INDEX_NAME = "
                        "'ix_mylog_machine_time'"_s);
}

TEST(Migrations, MylogIndexIsWidenedOnceAndKeepsTheRows)
{
    resetDatabase();
    AdminConnection admin;
    admin.exec(u"ALTER TABLE mylog DROP INDEX ix_mylog_machine_time, ADD INDEX ix_mylog_machine_time "
               "(MACHINEID, TARIH, TIMEID)"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI) VALUES ('M1', '2026-12-01', "
               "'2026-12-01 08:00:00', 'P1', 1.5)"_s);
    const QString migration = compoundStatementOf(u"db/migrations/001_mylog_index_part_coeff.sql"_s);
    admin.exec(migration);
    EXPECT_EQ(mylogIndexColumns(admin), u"MACHINEID,TARIH,TIMEID,PARTID,KATSAYI"_s);
    admin.exec(migration);
    EXPECT_EQ(mylogIndexColumns(admin), u"MACHINEID,TARIH,TIMEID,PARTID,KATSAYI"_s);
    EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', MACHINEID, PARTID, KATSAYI) FROM mylog"_s), u"M1 P1 1.5000"_s);
}

// A table's indexes with their columns, by name.
QString indexesOf(AdminConnection& admin, const QString& table)
{
    return admin.scalar(u"SELECT GROUP_CONCAT(I ORDER BY I SEPARATOR ' ') FROM (SELECT CONCAT(INDEX_NAME, '(', "
                        "GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX), ')') AS I FROM information_schema.STATISTICS "
                        "WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME = '%1' GROUP BY INDEX_NAME) X"_s.arg(table));
}

// The migration, run twice on a table whose indexes differ from the schema's, leaves them as the schema has them
// each time.
void expectMigrationBringsBack(AdminConnection& admin, const QString& file, const QString& table,
                               const QString& schemaIndexes)
{
    ASSERT_NE(indexesOf(admin, table), schemaIndexes);
    const QString migration = compoundStatementOf(file);
    for (int run = 1; run <= 2; ++run) {
        admin.exec(migration);
        EXPECT_EQ(indexesOf(admin, table), schemaIndexes) << "run " << run;
    }
}

// From the table as it was before the search indexes: the column, four indexes and the widened machine index
// come in, the rows stay, and the hidden column reads the ended rows' length.
TEST(Migrations, PersonelmachinesSearchIndexesAreAddedOnceAndKeepTheRows)
{
    resetDatabase();
    AdminConnection admin;
    const QString current = indexesOf(admin, u"personelmachines"_s);
    admin.exec(u"ALTER TABLE personelmachines DROP INDEX ix_personelmachines_person_start, DROP INDEX "
               "ix_personelmachines_end, DROP INDEX ix_personelmachines_duration, DROP INDEX ix_personelmachines_user, "
               "DROP INDEX ix_personelmachines_machine, DROP COLUMN DURATION_SECONDS, "
               "ADD INDEX ix_personelmachines_machine (MACHINEID, STARTTIME)"_s);
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
               "(7, 'M1', '2026-12-01 08:00:00', '2026-12-01 09:30:00', 'ahmet'), "
               "(8, 'M2', '2026-12-01 08:00:00', NULL, 'ayse')"_s);
    expectMigrationBringsBack(admin, u"db/migrations/002_personelmachines_search_indexes.sql"_s,
                              u"personelmachines"_s, current);
    EXPECT_EQ(admin.scalar(u"SELECT GROUP_CONCAT(CONCAT_WS(' ', PERSONELID, MACHINEID, USERNAME, "
                           "IFNULL(DURATION_SECONDS, '-')) ORDER BY ID) FROM personelmachines"_s),
              u"7 M1 ahmet 5400,8 M2 ayse -"_s);
    // Hidden: a SELECT * still gives the nine columns that programs reading the table know.
    EXPECT_EQ(admin.scalar(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'Talvoro' AND "
                           "TABLE_NAME = 'personelmachines' AND EXTRA NOT LIKE '%INVISIBLE%'"_s),
              u"9"_s);
}

// From the table without the end index, and from one whose index of that name has other columns: the schema's
// indexes come in once and the notes stay.
TEST(Migrations, StopnotesEndIndexIsAddedOnceAndKeepsTheNotes)
{
    const std::vector<std::pair<const char*, QString>> earlier{
        {"without the index", u"DROP INDEX ix_stopnotes_end"_s},
        {"with other columns under its name", u"DROP INDEX ix_stopnotes_end, ADD INDEX ix_stopnotes_end (ENDTIME)"_s},
    };
    for (const auto& [name, alter] : earlier) {
        SCOPED_TRACE(name);
        resetDatabase();
        AdminConnection admin;
        const QString current = indexesOf(admin, u"stopnotes"_s);
        ASSERT_TRUE(current.contains(u"ix_stopnotes_end(ENDTIME,STARTTIME)"_s));
        admin.exec(u"ALTER TABLE stopnotes "_s + alter);
        admin.exec(u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, REASON) VALUES "
                   "('M1', '2026-12-01 08:00:00', '2026-12-01 08:20:00', 'Arıza')"_s);
        expectMigrationBringsBack(admin, u"db/migrations/003_stopnotes_end_index.sql"_s, u"stopnotes"_s, current);
        EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', MACHINEID, STARTTIME, ENDTIME, REASON) FROM stopnotes"_s),
                  u"M1 2026-12-01 08:00:00 2026-12-01 08:20:00 Arıza"_s);
    }
}

QString overlapIndexColumns(AdminConnection& admin)
{
    return admin.scalar(u"SELECT IFNULL(GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX), '-') FROM "
                        "information_schema.STATISTICS WHERE TABLE_SCHEMA = 'Talvoro' AND TABLE_NAME = "
                        "'personelmachines' AND INDEX_NAME = 'ix_personelmachines_person_end'"_s);
}

// From a table without the overlap check's index, and from one whose index of that name has other columns: the
// index comes in as db/schema.sql has it, once, and the rows stay.
TEST(Migrations, OverlapIndexIsAddedOnceAndKeepsTheRows)
{
    struct Case {
        const char* name;
        QString before;
        QString columnsBefore;
    };
    const Case cases[] = {
        {"missing", u"ALTER TABLE personelmachines DROP INDEX ix_personelmachines_person_end"_s, u"-"_s},
        {"of other columns",
         u"ALTER TABLE personelmachines DROP INDEX ix_personelmachines_person_end, ADD INDEX "
         "ix_personelmachines_person_end (PERSONELID, ENDTIME)"_s,
         u"PERSONELID,ENDTIME"_s},
    };
    const QString migration = compoundStatementOf(u"db/migrations/004_personelmachines_overlap_index.sql"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        AdminConnection admin;
        ASSERT_EQ(overlapIndexColumns(admin), u"PERSONELID,MACHINEID,ENDTIME"_s);
        admin.exec(c.before);
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) VALUES "
                   "(7, 'M1', '2026-12-01 08:00:00', NULL, 'ayse')"_s);
        ASSERT_EQ(overlapIndexColumns(admin), c.columnsBefore);
        admin.exec(migration);
        EXPECT_EQ(overlapIndexColumns(admin), u"PERSONELID,MACHINEID,ENDTIME"_s);
        admin.exec(migration);
        EXPECT_EQ(overlapIndexColumns(admin), u"PERSONELID,MACHINEID,ENDTIME"_s);
        EXPECT_EQ(admin.scalar(u"SELECT CONCAT_WS(' ', PERSONELID, MACHINEID, USERNAME) FROM personelmachines"_s),
                  u"7 M1 ayse"_s);
    }
}

} // namespace
