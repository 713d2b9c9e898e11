#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace talvoro {

QString sqlDate(const QDate& date);

// One named parameter per value (prefix and place: :M0, :M1, ...) added to params; the placeholders joined by
// ", " for an IN list. The values never enter the statement's text.
QString bindList(const QStringList& values, const QString& prefix, QVariantMap& params);
QString bindList(const QVariantList& values, const QString& prefix, QVariantMap& params);
QString sqlDateTime(const QDateTime& dateTime);

// Literal text of a parameter value; throws DbClientError for NaN/infinity.
// `escape` escapes a UTF-8 text for a single-quoted literal.
QByteArray sqlLiteral(const QVariant& value, const std::function<QByteArray(const QByteArray&)>& escape);
// Replaces :NAME placeholders outside quoted literals; throws DbClientError for a missing name.
QByteArray substituteParameters(const QString& statement, const QVariantMap& params,
                                const std::function<QByteArray(const QByteArray&)>& escape);

} // namespace talvoro
