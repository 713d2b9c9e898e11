#pragma once

#include "data/assign_repository.h"
#include "data/row_time.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

// What the files of AssignRepository share about parameters and rows; not for other callers.
namespace talvoro::assign_detail {

using namespace Qt::Literals::StringLiterals;

inline QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

inline QVariant coeffOrNull(const std::optional<double>& coeff)
{
    return coeff ? QVariant(*coeff) : QVariant();
}

// The day range that lets the server use the (MACHINEID, TARIH, TIMEID) index.
inline QString dayBefore(const QDateTime& t)
{
    return sqlDate(t.addSecs(-86400).date());
}

inline QString dayAfter(const QDateTime& t)
{
    return sqlDate(t.addSecs(86400).date());
}

inline bool differs(const std::optional<double>& coeff, double k)
{
    return !coeff || std::isnan(*coeff) || *coeff != k;
}

inline ActivePart activePartOf(const Rows& rows)
{
    ActivePart a;
    if (!rows.isEmpty()) {
        a.partId = rows[0].str(u"LASTPART"_s);
        a.coeff = rows[0].dbl(u"LASTKATSAYI"_s);
    }
    return a;
}

} // namespace talvoro::assign_detail
