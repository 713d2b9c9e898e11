#pragma once

#include "data/target_audit_data.h"
#include "reports/pdf_document.h"

#include <QByteArray>

#include <optional>

namespace talvoro {

enum class TargetStatus { missing, loose, tight, ok };

// "Hedefsiz", "Gevşek", "Sıkı", "Uyumlu".
QString targetStatusLabel(TargetStatus status);

// Seconds per piece: processing ÷ count, 0 without pieces.
double actualSeconds(const TargetAuditRow& row);
// (target − actual) ÷ actual × 100; none without a target or without an actual time.
std::optional<double> differencePercent(const TargetAuditRow& row);
// Loose beyond +T, tight beyond −T, ok within (exactly ±T is ok), missing without a difference.
TargetStatus status(const TargetAuditRow& row, double threshold);

// Landscape: a summary by status and the detail of every part. A threshold that is no finite number fails the
// build with the range notice (the reports page checks the field before).
PdfDocument targetAuditDocument(const QString& title, const QList<TargetAuditRow>& rows, double threshold);
QCoro::Task<QByteArray> targetAuditPdf(QString title, QList<TargetAuditRow> rows, double threshold);

} // namespace talvoro
