#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// How the live page shows one user's cards (`users` row); SHOW_WORKORDER is read on its own.
struct UserLiveValues {
    bool showPartId = false;
    bool showPartText = false;
    bool showTargetDuration = false;
    bool showUnit = false;
    qint64 updateIntervalMs = 0;
};

// The one row of `ayarlar`; the whole numbers as the server gives them ("" for null).
struct GeneralValues {
    double durationMin = 0;
    QString partIdLength;
    QString filterSecond;
    QString filterMinute;
};

struct TvScreenValues {
    QString text;
    bool active = false;
    qint64 refreshMs = 0;
    bool showPartId = false;
    bool showUnit = false;
};

struct IdText {
    QString id;
    QString text;
};

// The display and general settings of the settings page: users' live settings, `ayarlar`, TV screens.
class SettingsRepository {
public:
    explicit SettingsRepository(AppDatabase& db) : m_db(db) {}

    // Throws AppError unless exactly one row of the user exists.
    QCoro::Task<UserLiveValues> userLive(QString userName);
    // SHOW_WORKORDER of the user's row; fails when the column is missing or the row is not exactly one.
    QCoro::Task<bool> showWorkOrder(QString userName);
    // One save of the user's row: SHOW_WORKORDER only when given. Throws AppError when the user is gone.
    QCoro::Task<void> saveUserLive(QString userName, UserLiveValues values, std::optional<bool> showWorkOrder);

    // Throws AppError unless `ayarlar` holds exactly one row.
    QCoro::Task<GeneralValues> general();
    QCoro::Task<void> saveGeneral(double durationMin, int partIdLength, int filterSecond, int filterMinute);

    // Screens by name; active machines by name; the machines of one screen (inactive ones too) by name.
    QCoro::Task<QList<IdText>> tvScreens();
    QCoro::Task<QList<IdText>> activeMachines();
    QCoro::Task<QList<IdText>> tvScreenMachines(QString screenId);
    QCoro::Task<void> addTvScreenMachine(QString screenId, QString machineId);
    QCoro::Task<void> removeTvScreenMachine(QString screenId, QString machineId);
    // Throws AppError unless exactly one row of the screen exists.
    QCoro::Task<TvScreenValues> tvScreen(QString screenId);
    // Throws AppError when the screen is gone.
    QCoro::Task<void> saveTvScreen(QString screenId, TvScreenValues values);

    // Users' live screens (`ekranlar`): every user (USERNAME, TANIM), a user's screen names, a screen's machines
    // (inactive ones too) by name. A screen exists only while it has a machine.
    QCoro::Task<QList<IdText>> users();
    QCoro::Task<QStringList> userScreens(QString userName);
    QCoro::Task<QList<IdText>> userScreenMachines(QString userName, QString screen);
    QCoro::Task<void> addUserScreenMachine(QString userName, QString screen, QString machineId);
    QCoro::Task<void> removeUserScreenMachine(QString userName, QString screen, QString machineId);
    QCoro::Task<void> deleteUserScreen(QString userName, QString screen);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
