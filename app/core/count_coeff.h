#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace talvoro {

// Rounds to the nearest whole number; an exact half goes away from zero.
double roundHalfAway(double value);

// `value` with exactly `decimals` digits after a decimal comma, rounded on the exact binary value
// (an exact half away from zero). No thousands separator; a negative value keeps its minus sign.
QString formatFixed(double value, int decimals);

// How a part's quantities are written: decimals (0 to 4) and unit.
class CountFormat {
public:
    CountFormat() = default;
    CountFormat(int decimals, QString unit) : m_decimals(decimals), m_unit(std::move(unit)) {}

    // From the UNIT and COUNTDECIMALS texts of a part row (null reads as empty).
    static CountFormat ofValues(const std::optional<QString>& unit, const std::optional<QString>& decimals);
    // Any row type with value(column) -> std::optional<QString> (RowValues of the data layer).
    template <typename Row>
    static CountFormat ofRow(const Row& row)
    {
        return ofValues(row.value(QStringLiteral("UNIT")), row.value(QStringLiteral("COUNTDECIMALS")));
    }

    int decimals() const { return m_decimals; }
    const QString& unit() const { return m_unit; }

    QString format(double value) const;
    QString withUnit(double value) const;
    // The unit upper-cased by the Turkish rule (kilo → KİLO).
    QString unitLabel() const;

    bool operator==(const CountFormat&) const = default;

private:
    int m_decimals = 0;
    QString m_unit = QStringLiteral("adet");
};

// Quantity sums kept apart by unit, in the order the units were first added; units are never added
// together.
class UnitTotals {
public:
    struct Entry {
        QString unit;
        double sum = 0.0;
        int decimals = 0;
    };

    void add(const CountFormat& format, double value);
    UnitTotals minus(const UnitTotals& other) const;

    bool isEmpty() const { return m_entries.empty(); }
    std::optional<QString> singleUnit() const;
    // (sum, decimals) when exactly one unit is present.
    std::optional<std::pair<double, int>> single() const;

    // "120 adet · 3,5 kg": each sum ÷ divisor with its unit's decimals.
    QString format(double divisor = 1.0) const;
    // With one unit only the number, otherwise as format().
    QString formatCompact(double divisor = 1.0) const;
    QString toString() const { return format(); }

    const std::vector<Entry>& entries() const { return m_entries; }
    QStringList units() const;
    double sum(const QString& unit) const;
    int decimals(const QString& unit) const;

private:
    Entry* find(const QString& unit);
    const Entry* find(const QString& unit) const;

    std::vector<Entry> m_entries;
};

// A coefficient with 4 decimals, trailing zeros and a bare point dropped, decimal comma: 1,5 / 10 / 0,25.
QString formatCoeff(double coefficient);
// "P ×1,5" when the label is not empty and the coefficient is given and not exactly 1; else the label.
QString withCoeff(const QString& label, std::optional<double> coefficient);
// The largest coefficient the KATSAYI columns hold (DECIMAL(10,4)).
inline constexpr double kMaxCoeff = 999999.9999;
// A typed coefficient ("1,5", " 2 "), rounded to 4 decimals; none unless it is a finite number above 0 that the
// columns can hold (at most kMaxCoeff once rounded).
std::optional<double> parseCoeff(const QString& text);
// A typed number above what the columns hold ("1e308"): parseCoeff refuses it, and the user is told the limit.
bool coeffTooLarge(const QString& text);
// What the user reads for such a number.
QString coeffTooLargeText();

} // namespace talvoro
