#include "ui/widgets/painted_texts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QVariant>
#include <QWidget>

namespace talvoro {

namespace {

constexpr const char* kProperty = "talvoroPaintedTexts";

} // namespace

PaintedTexts::~PaintedTexts()
{
    m_owner->setProperty(kProperty, QVariant::fromValue(m_texts));
}

QString PaintedTexts::elided(const QFontMetricsF& metrics, const QString& text, qreal room)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    note(text, metrics.horizontalAdvance(text), room, shown != text);
    return shown;
}

QString PaintedTexts::elided(const QFontMetrics& metrics, const QString& text, int room)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    note(text, metrics.horizontalAdvance(text), room, shown != text);
    return shown;
}

void PaintedTexts::note(const QString& text, qreal need, qreal room, bool cut)
{
    m_texts.append(PaintedText{text, need, room, cut});
}

QList<PaintedText> PaintedTexts::of(const QWidget* owner)
{
    return owner->property(kProperty).value<QList<PaintedText>>();
}

} // namespace talvoro
