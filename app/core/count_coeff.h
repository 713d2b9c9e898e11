#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace talvoro {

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

    bool operator==(const CountFormat&) const = default;

private:
    int m_decimals = 0;
    QString m_unit = QStringLiteral("adet");
};

} // namespace talvoro
