#pragma once

#include "core/acl.h"
#include "data/database.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The allowed machine types as the list of an IN condition: ":ACLT0,:ACLT1,..." and the values of those
// placeholders. Callers put `placeholders` between "MACHINETYPE IN (" and ")" and add `params` to their own
// (whose names never begin with ACLT).
struct AclSqlList {
    QString placeholders;
    QVariantMap params;
};

// The logged-in user: name, rights code, blocked right tags and allowed machine types. Loaded at start and
// again when the privileged account switches users; readers see the values of the last successful load.
class UserSession : public QObject {
    Q_OBJECT
public:
    UserSession(AppDatabase& db, QString appVersion, QObject* parent = nullptr);

    AppDatabase& database() const { return *m_db; }
    const QString& appVersion() const { return m_appVersion; }
    // "" until the first successful load.
    const QString& userName() const { return m_userName; }
    // YETKIKODU of the user's row ("" when null).
    const QString& rightsCode() const { return m_rightsCode; }
    // Every USERNAME of users; filled only by a load that asks for it.
    const QStringList& allUserNames() const { return m_allUserNames; }
    // Keeps the list of user names current after the rights tab adds or deletes a user.
    void addUserName(const QString& name);
    void removeUserName(const QString& name) { m_allUserNames.removeAll(name); }
    // TAGIDs of aclblocks, the marker -1 included.
    const QSet<int>& blockedTags() const { return m_blockedTags; }
    // MACHINETYPEs of aclsections in the server's row order.
    const QStringList& allowedMachineTypes() const { return m_allowedMachineTypes; }
    // The user of the run's first successful load; never changes afterwards.
    const QString& firstUserName() const { return m_firstUserName; }

    // Loads a user. Returns none when loaded, else the Turkish reason why not; throws the database's error
    // when a statement fails. A refused or failed load changes nothing.
    QCoro::Task<std::optional<QString>> load(QString userName, bool loadUserList = false);

    // One activity row for `user` (default: the current user).
    QCoro::Task<void> logUser(bool fromTimer, std::optional<QString> user = std::nullopt);

    bool isAllowed(int tagId) const { return !m_blockedTags.contains(tagId); }
    // The current user is the installation's privileged account.
    bool isServiceUser() const;
    // The run was started by the privileged account, so it may switch users.
    bool canChangeUser() const;

    AclSqlList aclSectionSqlList() const;

Q_SIGNALS:
    // After each successful load.
    void loaded();

private:
    AppDatabase* m_db;
    QString m_appVersion;
    QString m_userName;
    QString m_rightsCode;
    QStringList m_allUserNames;
    QSet<int> m_blockedTags;
    QStringList m_allowedMachineTypes;
    QString m_firstUserName;
};

namespace Acl {

// Writes the tags into the catalogue table `tags` (insert or update by ID), one statement each, with the given
// form caption. Does nothing unless `userName` is the privileged account and the database is connected.
QCoro::Task<void> updateTags(AppDatabase& db, QString userName, QString formCaption, QList<AclTag> tags);

} // namespace Acl
} // namespace talvoro
