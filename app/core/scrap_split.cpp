/*
 * Splits an amount over shifts by production, rounding shares down and giving one shift the
 * remainder, so the parts add up to the amount at the given precision.
 */
#include "core/scrap_split.h"

#include <cmath>

namespace talvoro {

ShiftQuantities splitByProduction(const ShiftQuantities& production, int decimals, double amount)
{
    ShiftQuantities kept;
    double total = 0;
    for (const auto& [shift, produced] : production) {
        if (produced > 0) {
            kept.append({shift, produced});
            total += produced;
        }
    }
    if (!(total > 0) || !(amount > 0))
        return {};

    const double scale = std::pow(10.0, decimals);
    ShiftQuantities shares;
    double sum = 0;
    qsizetype largest = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const double share = std::floor(amount * kept[i].second / total * scale) / scale;
        shares.append({kept[i].first, share});
        sum += share;
        if (kept[i].second > kept[largest].second)
            largest = i;
    }
    // Amount 10 with 0 decimals over three equal shifts: each gets 3, the rest is 1 and the first
    // ends with 4. Rounding clears the binary residue of the sum.
    const double rest = std::round((amount - sum) * scale) / scale;
    shares[largest].second = std::round((shares[largest].second + rest) * scale) / scale;

    ShiftQuantities result;
    for (const auto& entry : shares) {
        if (entry.second > 0)
            result.append(entry);
    }
    return result;
}

} // namespace talvoro
