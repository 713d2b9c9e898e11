/*
 * Loads a user's rights from the database into the session, and answers rights questions from that
 * copy without asking the server again. A load passes through several suspension points before it
 * changes a member, and every refusal returns before that. The name of the first loaded user is
 * kept apart from the current one, since it decides whether users may be switched. The tag
 * catalogue is written by a free function that needs no session.
 */
#include "data/session.h"

#include "core/errors.h"
#include "core/install_config.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The session went away while one of its statements ran; nobody is left to read the result.
[[noreturn]] void sessionGone()
{
    throw Failure(u"user session destroyed during load"_s);
}

} // namespace

UserSession::UserSession(AppDatabase& db, QString appVersion, QObject* parent)
    : QObject(parent), m_db(&db), m_appVersion(std::move(appVersion))
{}

QCoro::Task<std::optional<QString>> UserSession::load(QString userName, bool loadUserList)
{
    // The session can be destroyed while a statement is awaited. The pointer turns null then, and
    // is checked after each await before a member is touched. The database is held by a local
    // reference for the same reason, and must outlive the load.
    QPointer<UserSession> self(this);
    AppDatabase& db = *m_db;

    // The login attempt is logged before anything is checked, also for a name that turns out unknown.
    co_await logUser(false, userName);
    if (!self)
        sessionGone();

    const QVariantMap p{{u"USERNAME"_s, userName}};
    const Rows users = co_await db.query(u"SELECT * FROM users WHERE USERNAME=:USERNAME"_s, p);
    if (!self)
        sessionGone();
    if (users.size() != 1)
        co_return userName + u" kullanıcısı tanımlı değil."_s;

    const Rows blocks = co_await db.query(u"SELECT * FROM aclblocks WHERE USERNAME=:USERNAME"_s, p);
    if (!self)
        sessionGone();
    // A user with nothing blocked still needs a row here: isAllowed only looks for blocked ids, so
    // an empty set would allow everything.
    if (blocks.isEmpty())
        co_return userName + u" kullanıcısı için yetki kaydı (aclblocks) bulunamadı."_s;

    const Rows sections = co_await db.query(u"SELECT * FROM aclsections WHERE USERNAME=:USERNAME"_s, p);
    if (!self)
        sessionGone();
    // Without a type, aclSectionSqlList would give an IN condition no placeholders.
    if (sections.isEmpty())
        co_return userName + u" kullanıcısı için birim yetkisi (aclsections) bulunamadı."_s;

    // None means the list was not asked for, and the names of an earlier load then stay.
    std::optional<QStringList> allNames;
    if (loadUserList) {
        const Rows names = co_await db.query(u"SELECT USERNAME FROM users"_s);
        if (!self)
            sessionGone();
        allNames.emplace();
        for (const RowValues& row : names)
            allNames->append(row.str(u"USERNAME"_s));
    }

    // Everything is read: only now the session changes, all at once.
    QSet<int> blocked;
    for (const RowValues& row : blocks)
        blocked.insert(int(row.intOf(u"TAGID"_s)));
    QStringList types;
    for (const RowValues& row : sections)
        types.append(row.str(u"MACHINETYPE"_s));

    m_userName = userName;
    // Set once; a later switch of user leaves it alone.
    if (m_firstUserName.isEmpty())
        m_firstUserName = userName;
    m_rightsCode = users.first().str(u"YETKIKODU"_s);
    if (allNames)
        m_allUserNames = std::move(*allNames);
    m_blockedTags = std::move(blocked);
    m_allowedMachineTypes = std::move(types);
    // Emitted last, so that directly connected slots read the new user's values.
    Q_EMIT loaded();
    co_return std::nullopt;
}

QCoro::Task<void> UserSession::logUser(bool fromTimer, std::optional<QString> user)
{
    // load passes the name itself, as m_userName still holds the previous user at that point.
    // Everything needed from the session is read before the await.
    const QVariantMap p{
        {u"USERNAME"_s, user ? *user : m_userName},
        {u"APPVER"_s, m_appVersion},
        {u"FROMTIMER"_s, fromTimer ? 1 : 0},
    };
    AppDatabase& db = *m_db;
    co_await db.execute(u"INSERT INTO userlogs (USERNAME, APPVER, FROMTIMER) VALUES (:USERNAME, :APPVER, :FROMTIMER)"_s,
                        p);
}

void UserSession::addUserName(const QString& name)
{
    if (!m_allUserNames.contains(name))
        m_allUserNames.append(name);
}

bool UserSession::isServiceUser() const
{
    return InstallConfig::current().isServiceUser(m_userName);
}

// Asks about the first user, not the current one: after switching to an ordinary user, the
// privileged account can still switch back.
bool UserSession::canChangeUser() const
{
    return InstallConfig::current().isServiceUser(m_firstUserName);
}

// Two types "A" and "B" give ":ACLT0,:ACLT1" with ACLT0 = "A" and ACLT1 = "B". The keys carry no
// colon, and the values never enter the SQL text.
AclSqlList UserSession::aclSectionSqlList() const
{
    AclSqlList list;
    for (int i = 0; i < m_allowedMachineTypes.size(); ++i) {
        const QString name = u"ACLT"_s + QString::number(i);
        if (i > 0)
            list.placeholders += u',';
        list.placeholders += u':' + name;
        list.params.insert(name, m_allowedMachineTypes[i]);
    }
    return list;
}

namespace Acl {

QCoro::Task<void> updateTags(AppDatabase& db, QString userName, QString formCaption, QList<AclTag> tags)
{
    if (!InstallConfig::current().isServiceUser(userName) || !db.connected())
        co_return;
    // A failing statement ends the loop and leaves the remaining tags unwritten. Running it again
    // does no harm, since a known ID is overwritten.
    for (const AclTag& tag : tags) {
        const QVariantMap p{
            {u"ID"_s, tag.id},
            {u"FORMNAME"_s, tag.formName},
            {u"FORMCAPTION"_s, formCaption},
            {u"COMPONENTNAME"_s, tag.componentName},
            {u"COMPONENTCAPTION"_s, tag.caption},
        };
        co_await db.execute(u"INSERT INTO tags (ID, FORMNAME, FORMCAPTION, COMPONENTNAME, COMPONENTCAPTION) "
                            "VALUES (:ID, :FORMNAME, :FORMCAPTION, :COMPONENTNAME, :COMPONENTCAPTION) "
                            "ON DUPLICATE KEY UPDATE FORMNAME = VALUES(FORMNAME), FORMCAPTION = VALUES(FORMCAPTION), "
                            "COMPONENTNAME = VALUES(COMPONENTNAME), COMPONENTCAPTION = VALUES(COMPONENTCAPTION)"_s,
                            p);
    }
}

} // namespace Acl
} // namespace talvoro
