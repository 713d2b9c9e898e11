#pragma once

#include <QList>
#include <QString>

class QFontMetrics;
class QFontMetricsF;
class QWidget;

namespace talvoro {

// The text whole where its measured width fits `room`, else cut at the right with an ellipsis. elidedText alone
// measures the glyphs in fractions and cuts a text whose rounded width a layout gave it exactly.
QString elideToRoom(const QFontMetrics& metrics, const QString& text, int room);
QString elideToRoom(const QFontMetricsF& metrics, const QString& text, qreal room);

// A text a widget paints itself: the width it needs whole and the width it was given.
struct PaintedText {
    QString text;
    qreal need = 0;
    qreal room = 0;
    bool cut = false;
    bool operator==(const PaintedText&) const = default;
};

// Notes the texts one paint of `owner` draws, whole or cut, and keeps them on the owner in place of those of its
// previous paint when it goes. A look at the screen reads them with of() to tell a text cut by a small window from
// one cut while its row left room, without painting it over again.
class PaintedTexts {
public:
    explicit PaintedTexts(QWidget* owner) : m_owner(owner) {}
    ~PaintedTexts();
    PaintedTexts(const PaintedTexts&) = delete;
    PaintedTexts& operator=(const PaintedTexts&) = delete;

    // The text cut at the right with an ellipsis to `room`, as QFontMetricsF::elidedText does, and noted.
    QString elided(const QFontMetricsF& metrics, const QString& text, qreal room);
    QString elided(const QFontMetrics& metrics, const QString& text, int room);
    // A text shown in a way of its own (over lines, a mark after it): what it needs whole, what it had, whether it
    // was cut.
    void note(const QString& text, qreal need, qreal room, bool cut);

    static QList<PaintedText> of(const QWidget* owner);

private:
    template <typename Metrics, typename Width>
    QString noted(const Metrics& metrics, const QString& text, Width room);

    QWidget* m_owner;
    QList<PaintedText> m_texts;
};

} // namespace talvoro
