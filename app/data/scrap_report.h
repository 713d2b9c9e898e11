#pragma once

#include "data/machine_summary.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace talvoro {

// The scrap report: scrap entered on the scrap page set against the production inside the shifts, per machine,
// per machine and part, and per reason.

struct ScrapPartLine {
    QString machineName;
    QString partId;
    QString partText; // empty when the pair has scrap but no production
    CountFormat format;
    double produced = 0;
    double scrap = 0;
};

struct ScrapReport {
    MachineSummary summary;
    QList<ScrapPartLine> parts;                    // pairs with scrap, by machine name, then part id
    QList<std::pair<QString, UnitTotals>> reasons; // largest first
};

ScrapReport computeScrapReport(const ShiftRows& shiftRows, const QList<ScrapSum>& scrap);

// Scrap ÷ produced when both hold the same single unit and production is above 0; else none.
std::optional<double> scrapRate(const UnitTotals& produced, const UnitTotals& scrap);

QCoro::Task<ScrapReport> loadScrapReport(ReportRepository repository, QStringList types, QDate start, QDate end);

} // namespace talvoro
