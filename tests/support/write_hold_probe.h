#pragma once

#include "data/database.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>

namespace talvoro::test {

// Follows what a close of the window would see while a change runs: each statement the connection starts, as 'S'
// when a change is under way then (the close would wait) and 's' when not, and 'W' when the changes under way end
// (the close would go through). A change that holds the close as a whole reads "S…SW", possibly followed by reads
// ('s') of what comes after it; one that lets the close through between its statements shows 's' before its last
// write, or 'S' after a 'W'.
class WriteHoldProbe : public QObject {
public:
    explicit WriteHoldProbe(AppDatabase& db) : m_db(db)
    {
        connect(&db, &AppDatabase::statementStarted, this,
                [this](const QString&) { m_trace += m_db.pendingWrites() > 0 ? u'S' : u's'; });
        connect(&db, &AppDatabase::writesSettled, this, [this] { m_trace += u'W'; });
    }
    const QString& trace() const { return m_trace; }
    // Held from the first statement to the last write, and settled once at the end of the change.
    bool heldThroughout() const
    {
        static const QRegularExpression held(QStringLiteral("^S+W[sW]*$"));
        return held.match(m_trace).hasMatch();
    }

private:
    AppDatabase& m_db;
    QString m_trace;
};

} // namespace talvoro::test
