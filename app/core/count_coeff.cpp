#include "core/count_coeff.h"

#include "core/turkish.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

double roundHalfAway(double value)
{
    return std::round(value); // std::round already sends halves away from zero
}

namespace {

// Whole number nearest to value × 10^decimals, judged on the exact product: the product is split into
// its rounded double and the exact remainder (fma), so 0.125 × 100 is a true half while
// 1.005 × 100 (really 100.4999…) is not.
std::optional<qint64> scaledNearest(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double p = value * scale;
    if (!std::isfinite(p) || std::fabs(p) >= 9.0e15)
        return std::nullopt;
    const double err = std::fma(value, scale, -p); // value × scale = p + err exactly
    const double base = std::floor(p);
    const double d = (p - base) - 0.5; // exact: both terms are multiples of p's last place
    const double above = d + err;      // the sign of the exact distance from the half
    double r;
    if (above > 0)
        r = base + 1;
    else if (above < 0)
        r = base;
    else
        r = value < 0 ? base : base + 1; // exact half: away from zero
    return qint64(r);
}

} // namespace

QString formatFixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    const auto scaled = scaledNearest(value, decimals);
    if (!scaled) {
        QString text = QLocale::c().toString(value, 'f', decimals);
        return text.replace(u'.', u',');
    }
    const qint64 n = *scaled;
    const bool negative = n < 0; // a value that rounds to zero has no sign: "0,0", never "-0,0"
    const quint64 magnitude = quint64(n < 0 ? -n : n);
    QString digits = QString::number(magnitude);
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits = QString(decimals + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - decimals, u',');
    }
    return negative ? u"-"_s + digits : digits;
}

CountFormat CountFormat::ofValues(const std::optional<QString>& unit, const std::optional<QString>& decimals)
{
    QString u = unit.value_or(QString()).trimmed();
    if (u.isEmpty())
        u = u"adet"_s;
    bool ok = false;
    int d = decimals.value_or(QString()).trimmed().toInt(&ok);
    if (!ok)
        d = 0;
    return CountFormat(std::clamp(d, 0, 4), u);
}

QString CountFormat::format(double value) const
{
    return formatFixed(value, m_decimals);
}

QString CountFormat::withUnit(double value) const
{
    return format(value) + u' ' + m_unit;
}

QString CountFormat::unitLabel() const
{
    return turkishUpper(m_unit);
}

UnitTotals::Entry* UnitTotals::find(const QString& unit)
{
    for (auto& e : m_entries)
        if (e.unit == unit)
            return &e;
    return nullptr;
}

const UnitTotals::Entry* UnitTotals::find(const QString& unit) const
{
    for (const auto& e : m_entries)
        if (e.unit == unit)
            return &e;
    return nullptr;
}

void UnitTotals::add(const CountFormat& format, double value)
{
    Entry* e = find(format.unit());
    if (!e) {
        m_entries.push_back(Entry{format.unit(), 0.0, 0});
        e = &m_entries.back();
    }
    e->sum += value;
    e->decimals = std::max(e->decimals, format.decimals());
}

UnitTotals UnitTotals::minus(const UnitTotals& other) const
{
    UnitTotals out;
    for (const auto& e : m_entries) {
        const Entry* o = other.find(e.unit);
        out.m_entries.push_back(Entry{e.unit, e.sum - (o ? o->sum : 0.0), std::max(e.decimals, o ? o->decimals : 0)});
    }
    for (const auto& o : other.m_entries)
        if (!find(o.unit))
            out.m_entries.push_back(Entry{o.unit, -o.sum, o.decimals});
    return out;
}

std::optional<QString> UnitTotals::singleUnit() const
{
    if (m_entries.size() != 1)
        return std::nullopt;
    return m_entries.front().unit;
}

std::optional<std::pair<double, int>> UnitTotals::single() const
{
    if (m_entries.size() != 1)
        return std::nullopt;
    return std::make_pair(m_entries.front().sum, m_entries.front().decimals);
}

QString UnitTotals::format(double divisor) const
{
    QStringList pieces;
    for (const auto& e : m_entries)
        pieces << CountFormat(e.decimals, e.unit).withUnit(e.sum / divisor);
    return pieces.join(u" \u00B7 "_s);
}

QString UnitTotals::formatCompact(double divisor) const
{
    if (m_entries.size() == 1)
        return formatFixed(m_entries.front().sum / divisor, m_entries.front().decimals);
    return format(divisor);
}

QStringList UnitTotals::units() const
{
    QStringList out;
    for (const auto& e : m_entries)
        out << e.unit;
    return out;
}

double UnitTotals::sum(const QString& unit) const
{
    const Entry* e = find(unit);
    return e ? e->sum : 0.0;
}

int UnitTotals::decimals(const QString& unit) const
{
    const Entry* e = find(unit);
    return e ? e->decimals : 0;
}

QString formatCoeff(double coefficient)
{
    QString text = formatFixed(coefficient, 4);
    // Zeros after the comma go, and the comma when they leave it bare (1,5000 → 1,5; 10,0000 → 10).
    while (text.endsWith(u'0') && text.contains(u','))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

QString withCoeff(const QString& label, std::optional<double> coefficient)
{
    if (label.isEmpty() || !coefficient || *coefficient == 1.0)
        return label;
    return label + u" \u00D7"_s + formatCoeff(*coefficient);
}

namespace {

// The typed text as a decimal number (possibly infinite when it overflows), or none.
std::optional<double> typedNumber(const QString& text)
{
    static const QRegularExpression decimal(u"^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"_s);
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // An overflowing exponent reads as not ok with an infinite value.
    if (!ok && !std::isinf(value))
        return std::nullopt;
    return value;
}

bool aboveColumn(double value)
{
    return std::fabs(value) >= kMaxCoeff + 0.00005;
}

} // namespace

bool coeffTooLarge(const QString& text)
{
    const std::optional<double> value = typedNumber(text);
    return value && *value > 0 && aboveColumn(*value);
}

QString coeffTooLargeText()
{
    return u"Katsayı en fazla "_s + formatCoeff(kMaxCoeff) + u" olabilir."_s;
}

std::optional<double> parseCoeff(const QString& text)
{
    const std::optional<double> typed = typedNumber(text);
    if (!typed || !std::isfinite(*typed))
        return std::nullopt;
    const double value = *typed;
    // Checked before scaling: a huge value times 10000 is infinite, and anything that rounds above the column's
    // largest value would be refused (or cut) by the server.
    if (aboveColumn(value))
        return std::nullopt;
    const double rounded = roundHalfAway(value * 10000.0) / 10000.0;
    if (!(rounded > 0.0) || rounded > kMaxCoeff)
        return std::nullopt;
    return rounded;
}

} // namespace talvoro
