/*
 * Keeps users and their rights in the tables `users`, `aclblocks`, `aclsections` and `ekranlar`.
 * Rights travel as a `UserAcl`, two lists without duplicates: `load` fills one from the rows, and
 * `save` replaces the rows with its content. The marker tag stays out of that object and is added
 * again on writing. Changes are gathered as a list of statements whose order matters and handed to
 * `executeInTransaction` as one unit. Creating and copying a user first check that the name is
 * free, under the same write hold as the change.
 */
#include "data/acl_repository.h"

#include "core/acl.h"
#include "core/install_config.h"
#include "data/transaction_helpers.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kInsertBlock = u"INSERT INTO aclblocks (USERNAME, TAGID) VALUES (:U, :T)"_s;

QVariantMap userParams(const QString& userName, const QVariant& t = {})
{
    // T is bound only when a value is given, so statements that know only :U get no stray
    // parameter. A tag id of 0 is still a valid variant and is bound.
    QVariantMap p{{u"U"_s, userName}};
    if (t.isValid())
        p.insert(u"T"_s, t);
    return p;
}

// U, T and Y of a user being created.
QVariantMap newUserParams(const AclUser& user)
{
    return {{u"U"_s, user.userName}, {u"T"_s, user.description}, {u"Y"_s, user.rightsCode}};
}

} // namespace

void UserAcl::block(int tagId)
{
    // `save` writes the marker row itself; a marker kept in this list would be inserted a second
    // time.
    if (tagId != Acl::kMarkerTag && !m_blocked.contains(tagId))
        m_blocked.append(tagId);
}

void UserAcl::allowType(const QString& type)
{
    // Compared with case, so two spellings of one type count as two members.
    if (!m_types.contains(type))
        m_types.append(type);
}

bool UserAcl::sameAs(const UserAcl& other) const
{
    const auto blocked = [](const UserAcl& a) {
        return QSet<int>(a.m_blocked.cbegin(), a.m_blocked.cend());
    };
    const auto types = [](const UserAcl& a) {
        return QSet<QString>(a.m_types.cbegin(), a.m_types.cend());
    };
    // Compared as sets, because the lists keep the order of adding: blocked tags 3, 7 and 7, 3 are
    // the same rights, while one extra type on either side makes them differ.
    return blocked(*this) == blocked(other) && types(*this) == types(other);
}

const QRegularExpression& userNamePattern()
{
    // Anchored to the whole text: "$" alone would also accept a name followed by a line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-Z0-9_]{1,20}"_s));
    return pattern;
}

const QList<int>& newUserBlockedTags()
{
    // `addUser` inserts these ids directly, not through `UserAcl::block`, which would drop the
    // marker.
    static const QList<int> tags{Acl::kMarkerTag, Acl::kTagMaintenance, Acl::kTagEditCustomers};
    return tags;
}

QCoro::Task<QList<AclUser>> AclRepository::users()
{
    // Exact comparison with the configured name; an installation without one lists everybody.
    const QVariantMap p{{u"SERVICE"_s, InstallConfig::current().serviceUser}};
    const Rows rows = co_await m_db.query(u"SELECT USERNAME, TANIM, YETKIKODU FROM users "
                                          "WHERE USERNAME <> :SERVICE COLLATE utf8mb4_bin ORDER BY USERNAME"_s,
                                          p);
    QList<AclUser> users;
    users.reserve(rows.size());
    for (const RowValues& row : rows)
        users.append({row.str(u"USERNAME"_s), row.str(u"TANIM"_s), row.str(u"YETKIKODU"_s)});
    co_return users;
}

QCoro::Task<QList<AclTagRow>> AclRepository::tags()
{
    const Rows rows =
        co_await m_db.query(u"SELECT ID, FORMNAME, COMPONENTNAME, COMPONENTCAPTION FROM tags ORDER BY FORMNAME, ID"_s);
    QList<AclTagRow> tags;
    QSet<int> ids;
    for (const RowValues& row : rows) {
        const int id = int(row.intOf(u"ID"_s));
        ids.insert(id);
        tags.append({id, row.str(u"FORMNAME"_s), row.str(u"COMPONENTNAME"_s), row.str(u"COMPONENTCAPTION"_s)});
    }
    // A row of the table wins over the built-in tag with the same id, so its stored caption is the
    // one shown. The added tags follow in the order of the built-in list and are not sorted into
    // the forms above.
    for (const AclTag& tag : Acl::builtInTags()) {
        if (!ids.contains(tag.id))
            tags.append({tag.id, tag.formName, tag.componentName, tag.caption});
    }
    co_return tags;
}

QCoro::Task<QStringList> AclRepository::machineTypes()
{
    // UNION drops the types found in both tables and takes its column name from the first SELECT,
    // hence T below. ORDER BY 1 sorts the combined result.
    const Rows rows = co_await m_db.query(u"SELECT MACHINE_TYPE AS T FROM machinetypes UNION SELECT DISTINCT "
                                          "MACHINETYPE FROM machines WHERE MACHINETYPE IS NOT NULL ORDER BY 1"_s);
    QStringList types;
    for (const RowValues& row : rows)
        types.append(row.str(u"T"_s));
    co_return types;
}

QCoro::Task<UserAcl> AclRepository::load(QString userName)
{
    const QVariantMap p = userParams(userName);
    const Rows blocks = co_await m_db.query(u"SELECT TAGID FROM aclblocks WHERE USERNAME = :U"_s, p);
    const Rows sections = co_await m_db.query(u"SELECT MACHINETYPE FROM aclsections WHERE USERNAME = :U"_s, p);
    // Filled through `block` and `allowType`, so the stored marker row and any repeated row
    // disappear here, and the result can be compared with an edited copy by `sameAs`.
    UserAcl rights;
    for (const RowValues& row : blocks)
        rights.block(int(row.intOf(u"TAGID"_s)));
    for (const RowValues& row : sections)
        rights.allowType(row.str(u"MACHINETYPE"_s));
    co_return rights;
}

QCoro::Task<void> AclRepository::save(QString userName, UserAcl rights)
{
    const QVariantMap p = userParams(userName);
    // A user deleted by another client since the list was read would get rights rows of no user, told as saved.
    QList<TxStatement> statements{
        lockRow(u"users", u"USERNAME", userName, userName + u" kullanıcısı bulunamadı; silinmiş olabilir."_s),
        {u"DELETE FROM aclblocks WHERE USERNAME = :U"_s, p}};
    // The marker is written even when nothing is blocked. Blocked tags 4 and 9 with one allowed
    // type make seven statements: the lock, a delete, three block inserts, a delete and one type
    // insert.
    statements.append({kInsertBlock, userParams(userName, Acl::kMarkerTag)});
    for (const int id : rights.blocked())
        statements.append({kInsertBlock, userParams(userName, id)});
    // With no allowed types the delete stands alone and the user keeps no `aclsections` row.
    statements.append({u"DELETE FROM aclsections WHERE USERNAME = :U"_s, p});
    for (const QString& type : rights.types()) {
        statements.append(
            {u"INSERT INTO aclsections (USERNAME, MACHINETYPE) VALUES (:U, :T)"_s, userParams(userName, type)});
    }
    co_await executeInTransaction(m_db, statements);
}

// The name is taken by reference across a suspension, so it must outlive the query; both callers
// pass a field of their own by-value parameter, which lives in their coroutine frame. No collation
// is forced here, unlike in `users`, so the column's own decides whether case matters.
QCoro::Task<bool> AclRepository::userExists(const QString& userName)
{
    const QVariantMap p = userParams(userName);
    const Rows rows = co_await m_db.query(u"SELECT USERNAME FROM users WHERE USERNAME = :U"_s, p);
    co_return !rows.isEmpty();
}

QCoro::Task<bool> AclRepository::addUser(AclUser user)
{
    const WriteHold hold = m_db.holdWrites(); // the check and the change are one for the close of the window
    const bool exists = co_await userExists(user.userName);
    if (exists)
        co_return false;

    // T is the description in this map but the tag id in `kInsertBlock`, so the block inserts
    // below build their own map with `userParams`.
    const QVariantMap p = newUserParams(user);
    QList<TxStatement> statements{
        {u"INSERT INTO users (USERNAME, TANIM, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION) "
         "VALUES (:U, :T, :Y, 0, 1, 0)"_s,
         p},
        // Left-overs of an earlier user of that name.
        {u"DELETE FROM aclblocks WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM aclsections WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM ekranlar WHERE USERID = :U"_s, p},
    };
    // Must come after the delete from `aclblocks` above, which would otherwise remove these
    // defaults again.
    for (const int id : newUserBlockedTags())
        statements.append({kInsertBlock, userParams(user.userName, id)});
    co_await executeInTransaction(m_db, statements);
    co_return true;
}

QCoro::Task<bool> AclRepository::copyUser(QString sourceUserName, AclUser user, bool withScreens)
{
    const WriteHold hold = m_db.holdWrites(); // the check and the change are one for the close of the window
    const bool exists = co_await userExists(user.userName);
    if (exists)
        co_return false;

    // U names the new user and S the source. Rights are copied by INSERT ... SELECT inside the
    // transaction, so they are those stored at that time, not those a client loaded earlier. The
    // default blocked tags are not added: the marker comes over as one of the source's own rows.
    QVariantMap p = newUserParams(user);
    p.insert(u"S"_s, sourceUserName);
    QList<TxStatement> statements{
        // A source deleted meanwhile must not turn into a half-made user that cannot log in.
        {u"INSERT INTO users (USERNAME, TANIM, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION, "
         "SHOW_UNIT, UPDATE_INTERVAL, ONLY_TV) SELECT :U, :T, :Y, SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION, "
         "SHOW_UNIT, UPDATE_INTERVAL, ONLY_TV FROM users WHERE USERNAME = :S"_s,
         p, sourceUserName + u" kullanıcısı tanımlı değil."_s},
        {u"DELETE FROM aclblocks WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM aclsections WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM ekranlar WHERE USERID = :U"_s, p},
        {u"INSERT INTO aclblocks (USERNAME, TAGID) SELECT DISTINCT :U, TAGID FROM aclblocks WHERE USERNAME = :S"_s, p},
        {u"INSERT INTO aclsections (USERNAME, MACHINETYPE) SELECT :U, MACHINETYPE FROM aclsections "
         "WHERE USERNAME = :S"_s,
         p},
    };
    // Without this statement the new user starts with no live screens, as the delete above has
    // cleared any under its name.
    if (withScreens) {
        statements.append({u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) SELECT :U, EKRANID, MACHINEID "
                           "FROM ekranlar WHERE USERID = :S"_s,
                           p});
    }
    co_await executeInTransaction(m_db, statements);
    co_return true;
}

QCoro::Task<void> AclRepository::deleteUser(QString userName)
{
    const QVariantMap p = userParams(userName);
    // The rows that refer to the user go before the `users` row itself, and the shared transaction
    // keeps a failure midway from leaving a user stripped of only part of its rights.
    const QList<TxStatement> statements{
        {u"DELETE FROM aclblocks WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM aclsections WHERE USERNAME = :U"_s, p},
        {u"DELETE FROM ekranlar WHERE USERID = :U"_s, p},
        {u"DELETE FROM users WHERE USERNAME = :U"_s, p},
    };
    co_await executeInTransaction(m_db, statements);
}

} // namespace talvoro
