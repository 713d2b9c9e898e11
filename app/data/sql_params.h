#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace talvoro {

QString sqlDate(const QDate& date);
QString sqlDateTime(const QDateTime& dateTime);

// Literal text of a parameter value; throws DbClientError for NaN/infinity.
// `escape` escapes a UTF-8 text for a single-quoted literal.
QByteArray sqlLiteral(const QVariant& value, const std::function<QByteArray(const QByteArray&)>& escape);
// Replaces :NAME placeholders outside quoted literals; throws DbClientError for a missing name.
QByteArray substituteParameters(const QString& statement, const QVariantMap& params,
                                const std::function<QByteArray(const QByteArray&)>& escape);

} // namespace talvoro
