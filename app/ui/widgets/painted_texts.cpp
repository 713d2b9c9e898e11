/*
 * Cuts texts to a width and records what was cut. A PaintedTexts object collects its notes during
 * a paint, and its destructor stores them as a dynamic property on the owner, where of() reads
 * them back.
 */
#include "ui/widgets/painted_texts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QVariant>
#include <QWidget>

namespace talvoro {

namespace {

constexpr const char* kProperty = "talvoroPaintedTexts";

template <typename Metrics, typename Width>
QString elideIfPast(const Metrics& metrics, const QString& text, Width room)
{
    // The whole advance is compared first, so a text measured at 57 in a room of 57 comes back
    // untouched, without asking elidedText.
    return metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room);
}

} // namespace

QString elideToRoom(const QFontMetrics& metrics, const QString& text, int room)
{
    return elideIfPast(metrics, text, room);
}

QString elideToRoom(const QFontMetricsF& metrics, const QString& text, qreal room)
{
    return elideIfPast(metrics, text, room);
}

template <typename Metrics, typename Width>
QString PaintedTexts::noted(const Metrics& metrics, const QString& text, Width room)
{
    const QString shown = elideToRoom(metrics, text, room);
    // The need is the width of the whole text, not of the cut one, so need and room can be
    // compared later.
    note(text, metrics.horizontalAdvance(text), room, shown != text);
    return shown;
}

// The list reaches the owner only here: until then of() returns the previous paint's list, and the
// owner must outlive this object.
PaintedTexts::~PaintedTexts()
{
    // Set only when they changed: each setting sends the owner an event, and most paints repeat the last.
    if (of(m_owner) != m_texts)
        m_owner->setProperty(kProperty, QVariant::fromValue(m_texts));
}

QString PaintedTexts::elided(const QFontMetricsF& metrics, const QString& text, qreal room)
{
    return noted(metrics, text, room);
}

QString PaintedTexts::elided(const QFontMetrics& metrics, const QString& text, int room)
{
    return noted(metrics, text, room);
}

void PaintedTexts::note(const QString& text, qreal need, qreal room, bool cut)
{
    m_texts.append(PaintedText{text, need, room, cut});
}

QList<PaintedText> PaintedTexts::of(const QWidget* owner)
{
    // An owner without the property gives an empty list.
    return owner->property(kProperty).value<QList<PaintedText>>();
}

} // namespace talvoro
