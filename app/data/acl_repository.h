#pragma once

#include "data/database.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace talvoro {

// One row of `users` as the rights tab lists it; null columns read as "".
struct AclUser {
    QString userName;    // USERNAME
    QString description; // TANIM
    QString rightsCode;  // YETKIKODU
};

// One entry of the rights catalogue as the rights tab shows it.
struct AclTagRow {
    int id = 0;
    QString formName;
    QString componentName;
    QString componentCaption;

    friend bool operator==(const AclTagRow&, const AclTagRow&) = default;
};

// A user's rights as edited: blocked tag ids (never the marker -1) and allowed machine types. Both are sets that
// keep the order in which members were added.
class UserAcl {
public:
    const QList<int>& blocked() const { return m_blocked; }
    const QStringList& types() const { return m_types; }

    void block(int tagId);
    void unblock(int tagId) { m_blocked.removeAll(tagId); }
    bool isBlocked(int tagId) const { return m_blocked.contains(tagId); }
    void allowType(const QString& type);
    void disallowType(const QString& type) { m_types.removeAll(type); }
    bool allowsType(const QString& type) const { return m_types.contains(type); }

    // Same members in both sets, in any order.
    bool sameAs(const UserAcl& other) const;
    UserAcl copy() const { return *this; }

private:
    QList<int> m_blocked;
    QStringList m_types;
};

// Names of new users: 1 to 20 upper-case ASCII letters, digits or "_".
const QRegularExpression& userNamePattern();

// Blocked tags of a new user, in the order they are written: the marker, maintenance and customer editing.
const QList<int>& newUserBlockedTags();

// Users, their rights and the rights catalogue, for the rights tab of the settings.
class AclRepository {
public:
    explicit AclRepository(AppDatabase& db) : m_db(db) {}

    // Every user but the privileged account, by USERNAME.
    QCoro::Task<QList<AclUser>> users();
    // The catalogue rows of `tags`, then the built-in tags that the table lacks.
    QCoro::Task<QList<AclTagRow>> tags();
    // Machine types offered for aclsections.
    QCoro::Task<QStringList> machineTypes();

    QCoro::Task<UserAcl> load(QString userName);
    // Replaces the user's aclblocks (always with the marker -1) and aclsections rows, in one transaction.
    QCoro::Task<void> save(QString userName, UserAcl rights);
    // False when the name exists; else creates the user with the default blocked tags.
    QCoro::Task<bool> addUser(AclUser user);
    // False when the new name exists; else creates it as a copy of `sourceUserName` (display settings, rights and,
    // when asked, live screens). Throws AppError when the source user does not exist; nothing is written then.
    QCoro::Task<bool> copyUser(QString sourceUserName, AclUser user, bool withScreens);
    // Removes the user with its rights and live screens; its activity log stays.
    QCoro::Task<void> deleteUser(QString userName);

private:
    QCoro::Task<bool> userExists(const QString& userName);

    AppDatabase& m_db;
};

} // namespace talvoro
