#pragma once

#include "data/part_runs.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace talvoro {

// Blocks grouped by the part of their first run, parts in order of first appearance.
using BlocksByPart = QList<std::pair<QString, QList<PartBlock>>>;
BlocksByPart groupBlocksByPart(const QList<PartBlock>& blocks);
QList<PartBlock> blocksOf(const BlocksByPart& map, const QString& partId);

QString coeffTooFarBack(const QString& rightsCode);
// No block starts before the rights limit.
bool blocksAllowed(const QList<PartBlock>& blocks, const QDateTime& minDate);
// Records of the blocks whose coefficient differs from the new one (every record while it is none).
qint64 coeffChangeCount(const QList<PartBlock>& selected, const std::optional<double>& coeff);
bool coeffCanRun(bool running, const QList<PartBlock>& selected, const std::optional<double>& coeff);
QString coeffApplyLabel(qint64 changeCount);
// The coefficient field's text when a part is chosen: the blocks' one coefficient, else "1".
QString coeffTextForBlocks(const QList<PartBlock>& blocks);
// One line of a part row: span, records and coefficients of a block.
QString blockLine(const PartBlock& block);
QString coeffSummary(const QString& partId, const QList<PartBlock>& selected, const std::optional<double>& coeff,
                     const std::optional<QDateTime>& start, const std::optional<QDateTime>& end);

} // namespace talvoro
