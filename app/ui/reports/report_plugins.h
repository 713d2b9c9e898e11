#pragma once

#include "data/report_repository.h"
#include "ui/reports/reports_logic.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// The personnel, person, OEE and target-audit outputs: their loaders and documents come from their own library.
// The page checks their inputs (threshold, chosen person) and runs the adapter its dispatch names.

// What one run of such an output gets from the page.
struct PluginRun {
    ReportRepository repository;
    QString title;
    QDate first;
    QDate last; // belongs to the period
    QString unit;
    qint64 personId = 0;
    double threshold = 0;
};

// What it gives back: a PDF for the preview, a workbook to save under the output's file name, or a notice.
struct PluginResult {
    std::optional<QByteArray> pdf;
    std::optional<QByteArray> workbook;
    std::optional<QString> notice;
};

using PluginBuilder = QCoro::Task<PluginResult> (*)(PluginRun);

inline const QString kNoPersonelNotice = QStringLiteral("Bu dönemde birimin makinelerinde çalışan personel yok.");
inline const QString kNoPersonDaysNotice = QStringLiteral("Seçilen personelin bu dönemde makina kaydı yok.");
inline const QString kNoDataNotice = QStringLiteral("Verilen tarih aralığında data bulunmamaktadır.");

// The adapters, one per shape of loader. Each takes the loader and the document builder as template arguments.

// loadPersonelReport (repository, first, day after the last, unit); its rows empty gives the notice.
template <auto load, auto build>
QCoro::Task<PluginResult> personelRun(PluginRun run)
{
    const auto report = co_await load(run.repository, run.first, run.last.addDays(1), run.unit);
    PluginResult out;
    if (report.rows.isEmpty()) {
        out.notice = kNoPersonelNotice;
        co_return out;
    }
    out.pdf = co_await build(run.title, report);
    co_return out;
}

template <auto load, auto build>
QCoro::Task<PluginResult> personelWorkbookRun(PluginRun run)
{
    const auto report = co_await load(run.repository, run.first, run.last.addDays(1), run.unit);
    PluginResult out;
    if (report.rows.isEmpty()) {
        out.notice = kNoPersonelNotice;
        co_return out;
    }
    out.workbook = build(run.title, report);
    co_return out;
}

// loadPersonReport (repository, person id, first, day after the last); no days gives the notice.
template <auto load, auto build>
QCoro::Task<PluginResult> personRun(PluginRun run)
{
    const auto report = co_await load(run.repository, run.personId, run.first, run.last.addDays(1));
    PluginResult out;
    if (report.days.isEmpty()) {
        out.notice = kNoPersonDaysNotice;
        co_return out;
    }
    out.pdf = co_await build(run.title, report);
    co_return out;
}

// loadOeeReport (repository, unit, first, last).
template <auto load, auto build>
QCoro::Task<PluginResult> oeeRun(PluginRun run)
{
    const auto report = co_await load(run.repository, run.unit, run.first, run.last);
    PluginResult out;
    out.pdf = co_await build(run.title, report);
    co_return out;
}

// loadTargetAudit (repository, unit, first, last); no rows gives the data notice.
template <auto load, auto build>
QCoro::Task<PluginResult> targetAuditRun(PluginRun run)
{
    const auto rows = co_await load(run.repository, run.unit, run.first, run.last);
    PluginResult out;
    if (rows.isEmpty()) {
        out.notice = kNoDataNotice;
        co_return out;
    }
    out.pdf = co_await build(run.title, rows, run.threshold);
    co_return out;
}

} // namespace talvoro
