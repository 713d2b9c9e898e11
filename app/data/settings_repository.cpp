/*
 * Reads and writes the display settings, with nothing cached between calls. Reads that expect a
 * single record go through requireOneRow, and lists of ids with texts through idTexts. Writes that
 * need a user or TV screen to exist still run in a transaction that begins with lockUser or
 * lockTvScreen; the others are single statements sent on their own. Flags are stored as 1 or 0 and
 * read back through isOne.
 */
#include "data/settings_repository.h"

#include "core/errors.h"
#include "data/transaction_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Has to run before rows.first(), which needs a non-empty list. Several rows are refused as well,
// because the queries using it have no ORDER BY and the first row would be an arbitrary pick.
// `what` begins the message: "Ekran kaydı" with no rows gives "Ekran kaydı bulunamadı."
void requireOneRow(const Rows& rows, const QString& what)
{
    if (rows.isEmpty())
        throw AppError(what + u" bulunamadı."_s);
    if (rows.size() > 1)
        throw AppError(what + u" birden fazla."_s);
}

// Only 1 is true; 0 and any other number, such as 2, are false.
bool isOne(const RowValues& row, const QString& column)
{
    return row.intOf(column) == 1;
}

// Keeps the order of the rows, so the ORDER BY of each query decides the order of the list.
QList<IdText> idTexts(const Rows& rows, const QString& idColumn, const QString& textColumn)
{
    QList<IdText> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append({row.str(idColumn), row.str(textColumn)});
    return out;
}

// Belongs at the head of a transaction, before the statements that rely on the user. The text is
// the error for a row that is gone.
TxStatement lockUser(const QString& userName)
{
    return lockRow(u"users", u"USERNAME", userName, userName + u" kullanıcısı bulunamadı; silinmiş olabilir."_s);
}

// The counterpart of lockUser for `tvscreen`, with the same place at the head of the transaction.
TxStatement lockTvScreen(const QString& screenId)
{
    return lockRow(u"tvscreen", u"TVSCREENID", screenId, u"TV ekranı bulunamadı; silinmiş olabilir."_s);
}

} // namespace

QCoro::Task<UserLiveValues> SettingsRepository::userLive(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
    const Rows rows = co_await m_db.query(u"SELECT SHOW_PARTID, SHOW_PARTTEXT, SHOW_TARGETDURATION, SHOW_UNIT, "
                                          "UPDATE_INTERVAL FROM users WHERE USERNAME = :USERNAME"_s,
                                          p);
    requireOneRow(rows, u"Kullanıcı kaydı"_s);
    const RowValues& row = rows.first();
    // Filled by position: four flags stand in a row, so reordering the struct's fields or these
    // values would swap settings and still compile.
    co_return UserLiveValues{isOne(row, u"SHOW_PARTID"_s), isOne(row, u"SHOW_PARTTEXT"_s),
                             isOne(row, u"SHOW_TARGETDURATION"_s), isOne(row, u"SHOW_UNIT"_s),
                             row.intOf(u"UPDATE_INTERVAL"_s)};
}

// Has a query of its own so that a database without this column fails only here, while userLive
// still reads the rest.
QCoro::Task<bool> SettingsRepository::showWorkOrder(QString userName)
{
    const QVariantMap p{{u"USERNAME"_s, userName}};
    const Rows rows = co_await m_db.query(u"SELECT SHOW_WORKORDER FROM users WHERE USERNAME = :USERNAME"_s, p);
    requireOneRow(rows, u"Kullanıcı kaydı"_s);
    co_return isOne(rows.first(), u"SHOW_WORKORDER"_s);
}

QCoro::Task<void> SettingsRepository::saveUserLive(QString userName, UserLiveValues v, std::optional<bool> showWorkOrder)
{
    const QVariantMap p{{u"USERNAME"_s, userName},
                        {u"PARTID"_s, v.showPartId ? 1 : 0},
                        {u"PARTTEXT"_s, v.showPartText ? 1 : 0},
                        {u"TARGET"_s, v.showTargetDuration ? 1 : 0},
                        {u"UNIT"_s, v.showUnit ? 1 : 0},
                        {u"INTERVAL"_s, v.updateIntervalMs}};
    // An update of a user deleted meanwhile changes nothing and fails nothing: the lock tells it. Both updates are
    // one save, so a refused second one takes the first back.
    QList<TxStatement> statements{
        lockUser(userName),
        {u"UPDATE users SET SHOW_PARTID = :PARTID, SHOW_PARTTEXT = :PARTTEXT, SHOW_TARGETDURATION = :TARGET, "
         "SHOW_UNIT = :UNIT, UPDATE_INTERVAL = :INTERVAL WHERE USERNAME = :USERNAME"_s,
         p}};
    // Tests whether a value was given, not what it is: false writes 0, while none keeps the column
    // out of the save altogether. A database without the column can thus still save the other
    // settings.
    if (showWorkOrder) {
        statements.append({u"UPDATE users SET SHOW_WORKORDER = :ON WHERE USERNAME = :USERNAME"_s,
                           {{u"USERNAME"_s, userName}, {u"ON"_s, *showWorkOrder ? 1 : 0}}});
    }
    // The order of the list matters: the lock first, then the updates that depend on it.
    co_await executeInTransaction(m_db, statements);
}

QCoro::Task<GeneralValues> SettingsRepository::general()
{
    const Rows rows = co_await m_db.query(u"SELECT DURATION_MIN, PARTID_LENGTH, HISTORY_GRAPH_FILTER_SECOND, "
                                          "HISTORY_GRAPH_FILTER_MINUTE FROM ayarlar"_s);
    // The query has no WHERE, so this check is what ensures that the table holds a single settings
    // row.
    requireOneRow(rows, u"Genel ayar satırı"_s);
    const RowValues& row = rows.first();
    // Three of the values stay text, so that a null reads as "" and can be told from a stored 0.
    // saveGeneral takes them as whole numbers, so its caller does the conversion.
    co_return GeneralValues{row.dbl(u"DURATION_MIN"_s), row.str(u"PARTID_LENGTH"_s),
                            row.str(u"HISTORY_GRAPH_FILTER_SECOND"_s), row.str(u"HISTORY_GRAPH_FILTER_MINUTE"_s)};
}

QCoro::Task<void> SettingsRepository::saveGeneral(double durationMin, int partIdLength, int filterSecond,
                                                  int filterMinute)
{
    const QVariantMap p{{u"DURATION"_s, durationMin},
                        {u"LENGTH"_s, partIdLength},
                        {u"SECOND"_s, filterSecond},
                        {u"MINUTE"_s, filterMinute}};
    // Without a WHERE the update reaches every row of `ayarlar`. It relies on the single row that
    // general() insists on when reading.
    co_await executeAlone(m_db,
                          u"UPDATE ayarlar SET DURATION_MIN = :DURATION, PARTID_LENGTH = :LENGTH, "
                          "HISTORY_GRAPH_FILTER_SECOND = :SECOND, HISTORY_GRAPH_FILTER_MINUTE = :MINUTE"_s,
                          p);
}

QCoro::Task<QList<IdText>> SettingsRepository::tvScreens()
{
    const Rows rows = co_await m_db.query(u"SELECT TVSCREENID, TVSCREENTEXT FROM tvscreen ORDER BY TVSCREENTEXT"_s);
    co_return idTexts(rows, u"TVSCREENID"_s, u"TVSCREENTEXT"_s);
}

QCoro::Task<QList<IdText>> SettingsRepository::activeMachines()
{
    // Inactive machines are left out here, but a machine already assigned to a screen stays in
    // tvScreenMachines after it is deactivated.
    const Rows rows =
        co_await m_db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines WHERE ACTIVE = 1 ORDER BY MACHINETEXT"_s);
    co_return idTexts(rows, u"MACHINEID"_s, u"MACHINETEXT"_s);
}

QCoro::Task<QList<IdText>> SettingsRepository::tvScreenMachines(QString screenId)
{
    const QVariantMap p{{u"ID"_s, screenId}};
    // The inner join drops an assignment whose machine has no row in `machines`, as there would be
    // no text to show for it.
    const Rows rows =
        co_await m_db.query(u"SELECT T.MACHINEID, M.MACHINETEXT FROM tvscreenmachines T JOIN machines M "
                            "ON M.MACHINEID = T.MACHINEID WHERE T.TVSCREENID = :ID ORDER BY M.MACHINETEXT"_s,
                            p);
    co_return idTexts(rows, u"MACHINEID"_s, u"MACHINETEXT"_s);
}

QCoro::Task<void> SettingsRepository::addTvScreenMachine(QString screenId, QString machineId)
{
    const QVariantMap p{{u"ID"_s, screenId}, {u"MACHINEID"_s, machineId}};
    // A row of a screen deleted meanwhile would wait for a later screen of that id.
    const QList<TxStatement> statements{
        lockTvScreen(screenId), {u"INSERT INTO tvscreenmachines (TVSCREENID, MACHINEID) VALUES (:ID, :MACHINEID)"_s, p}};
    // The lock and the insert share one transaction, so the screen's existence is settled before
    // the new row is written.
    co_await executeInTransaction(m_db, statements);
}

QCoro::Task<void> SettingsRepository::removeTvScreenMachine(QString screenId, QString machineId)
{
    const QVariantMap p{{u"ID"_s, screenId}, {u"MACHINEID"_s, machineId}};
    // Needs no lock: when the screen or the assignment is already gone, the delete matches no row,
    // and the result is the one wanted.
    co_await executeAlone(m_db, u"DELETE FROM tvscreenmachines WHERE TVSCREENID = :ID AND MACHINEID = :MACHINEID"_s,
                          p);
}

QCoro::Task<TvScreenValues> SettingsRepository::tvScreen(QString screenId)
{
    const QVariantMap p{{u"ID"_s, screenId}};
    const Rows rows =
        co_await m_db.query(u"SELECT TVSCREENTEXT, TVSCREENACTIVE, TVSCREENREFRESHRATE, TVSCREENSHOWPARTID, "
                            "TVSCREENSHOWUNIT FROM tvscreen WHERE TVSCREENID = :ID"_s,
                            p);
    requireOneRow(rows, u"Ekran kaydı"_s);
    const RowValues& row = rows.first();
    // Filled by position like UserLiveValues; the refresh rate stands between the flags, in the
    // order of the struct's fields.
    co_return TvScreenValues{row.str(u"TVSCREENTEXT"_s), isOne(row, u"TVSCREENACTIVE"_s),
                             row.intOf(u"TVSCREENREFRESHRATE"_s), isOne(row, u"TVSCREENSHOWPARTID"_s),
                             isOne(row, u"TVSCREENSHOWUNIT"_s)};
}

QCoro::Task<void> SettingsRepository::saveTvScreen(QString screenId, TvScreenValues v)
{
    // The id only selects the row and is never changed by the save. The refresh rate goes to the
    // server as given, with no range check here.
    const QVariantMap p{{u"ID"_s, screenId},
                        {u"TEXT"_s, v.text},
                        {u"ACTIVE"_s, v.active ? 1 : 0},
                        {u"REFRESH"_s, v.refreshMs},
                        {u"PARTID"_s, v.showPartId ? 1 : 0},
                        {u"UNIT"_s, v.showUnit ? 1 : 0}};
    // A screen deleted meanwhile would take the update without a word: the lock tells it.
    const QList<TxStatement> statements{
        lockTvScreen(screenId),
        {u"UPDATE tvscreen SET TVSCREENTEXT = :TEXT, TVSCREENACTIVE = :ACTIVE, TVSCREENREFRESHRATE = :REFRESH, "
         "TVSCREENSHOWPARTID = :PARTID, TVSCREENSHOWUNIT = :UNIT WHERE TVSCREENID = :ID"_s,
         p}};
    co_await executeInTransaction(m_db, statements);
}

QCoro::Task<QList<IdText>> SettingsRepository::users()
{
    const Rows rows = co_await m_db.query(u"SELECT USERNAME, TANIM FROM users ORDER BY USERNAME"_s);
    co_return idTexts(rows, u"USERNAME"_s, u"TANIM"_s);
}

QCoro::Task<QStringList> SettingsRepository::userScreens(QString userName)
{
    const QVariantMap p{{u"USERID"_s, userName}};
    // Screens have no table of their own: `ekranlar` holds a row per machine, and the names are
    // gathered from those. DISTINCT gives a screen with three machines once.
    const Rows rows =
        co_await m_db.query(u"SELECT DISTINCT EKRANID FROM ekranlar WHERE USERID = :USERID ORDER BY EKRANID"_s, p);
    QStringList names;
    for (const RowValues& row : rows)
        names << row.str(u"EKRANID"_s);
    co_return names;
}

QCoro::Task<QList<IdText>> SettingsRepository::userScreenMachines(QString userName, QString screen)
{
    const QVariantMap p{{u"USERID"_s, userName}, {u"EKRANID"_s, screen}};
    // Both the user and the screen name are needed, since two users may have screens of the same
    // name. Machines without a row in `machines` drop out through the join, so a screen listed by
    // userScreens can come back empty here.
    const Rows rows = co_await m_db.query(u"SELECT E.MACHINEID, M.MACHINETEXT FROM ekranlar E JOIN machines M ON "
                                          "M.MACHINEID = E.MACHINEID WHERE E.USERID = :USERID AND E.EKRANID = :EKRANID "
                                          "ORDER BY M.MACHINETEXT"_s,
                                          p);
    co_return idTexts(rows, u"MACHINEID"_s, u"MACHINETEXT"_s);
}

// Also the way a screen comes into being: adding a first machine under a new name is enough for
// userScreens to list it.
QCoro::Task<void> SettingsRepository::addUserScreenMachine(QString userName, QString screen, QString machineId)
{
    const QVariantMap p{{u"USERID"_s, userName}, {u"EKRANID"_s, screen}, {u"MACHINEID"_s, machineId}};
    // A row of a user deleted meanwhile would go to a later user of that name.
    const QList<TxStatement> statements{
        lockUser(userName),
        {u"INSERT INTO ekranlar (USERID, EKRANID, MACHINEID) VALUES (:USERID, :EKRANID, :MACHINEID)"_s, p}};
    co_await executeInTransaction(m_db, statements);
}

// Taking away a screen's last machine removes the screen itself, because no row is left to carry
// its name.
QCoro::Task<void> SettingsRepository::removeUserScreenMachine(QString userName, QString screen, QString machineId)
{
    const QVariantMap p{{u"USERID"_s, userName}, {u"EKRANID"_s, screen}, {u"MACHINEID"_s, machineId}};
    co_await executeAlone(
        m_db, u"DELETE FROM ekranlar WHERE USERID = :USERID AND EKRANID = :EKRANID AND MACHINEID = :MACHINEID"_s, p);
}

// Removes all machine rows of the screen in one statement, which is all there is to delete. The
// user name in the condition keeps other users' screens of the same name.
QCoro::Task<void> SettingsRepository::deleteUserScreen(QString userName, QString screen)
{
    const QVariantMap p{{u"USERID"_s, userName}, {u"EKRANID"_s, screen}};
    co_await executeAlone(m_db, u"DELETE FROM ekranlar WHERE USERID = :USERID AND EKRANID = :EKRANID"_s, p);
}

} // namespace talvoro
