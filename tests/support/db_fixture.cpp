#include "db_fixture.h"

#include "run_task.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

DbFixture::DbFixture(QStringList tables) : m_tables(std::move(tables))
{}

void DbFixture::SetUp()
{
    // Table names come from the suite's own fixed list.
    for (const QString& table : m_tables)
        admin.exec(u"DELETE FROM "_s + table);
    db = openTestDatabase(folder);
    QObject::connect(db.get(), &AppDatabase::statementStarted, [this](const QString& sql) { statements << sql; });
}

void DbFixture::TearDown()
{
    if (!db)
        return;
    settle(*db);
    run(db->close());
}

void DbFixture::freezeServerClock(const QDateTime& now)
{
    ASSERT_TRUE(now.isValid());
    const QString local = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    const qsizetype recorded = statements.size();
    run(db->execute(u"SET timestamp = UNIX_TIMESTAMP(:T)"_s, {{u"T"_s, local}}));
    statements.resize(recorded);
    // The admin connection has no parameters; the text is our own formatted date.
    admin.exec(u"SET timestamp = UNIX_TIMESTAMP('%1')"_s.arg(local));
}

QStringList DbFixture::takeStatements()
{
    return std::exchange(statements, {});
}

} // namespace talvoro::test
