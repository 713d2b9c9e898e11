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

// The threshold field's text: trimmed, "," read as ".", a number from 1 to 100; none otherwise (the caller
// shows kThresholdNotice).
std::optional<double> parseTargetThreshold(const QString& text);
inline const QString kThresholdNotice = QStringLiteral("Hedef eşiği 1 ile 100 arasında olmalı.");
// The notice of a month without completed hours of the unit.
inline const QString kTargetAuditEmptyNotice = QStringLiteral("Verilen tarih aralığında data bulunmamaktadır.");

// Landscape: a summary by status and the detail of every part.
PdfDocument targetAuditDocument(const QString& title, const QList<TargetAuditRow>& rows, double threshold);
QCoro::Task<QByteArray> targetAuditPdf(QString title, QList<TargetAuditRow> rows, double threshold);

// The target-audit output: the PDF over the days first to last, or none when the unit has no rows there (the
// caller shows kTargetAuditEmptyNotice). The threshold is checked by the caller with parseTargetThreshold.
QCoro::Task<std::optional<QByteArray>> targetAuditOutput(ReportRepository& repository, QString unit, QDate first,
                                                         QDate last, QString title, double threshold);

} // namespace talvoro
