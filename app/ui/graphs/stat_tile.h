#pragma once

#include "ui/graphs/production_chart_model.h"
#include "ui/widgets/hover_panel.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QGridLayout;

namespace talvoro {

struct AppColors;

// The colour of an accent in a colour set.
QColor statAccentColor(StatAccent accent, const AppColors& colors);
// The pixel size of a tile's value, 21 down to 15: the largest at which the value and its suffix fit the width.
int statValuePixelSize(const QString& value, QFont font, int suffixWidth, int width);

// One summary figure: a tinted icon square, the label above the value and its suffix, on a panel whose
// background runs from a faint tint of the accent to the surface.
class StatTileView : public HoverPanel {
    Q_OBJECT
public:
    explicit StatTileView(StatTile tile, QWidget* parent = nullptr);
    void setTile(StatTile tile);
    const StatTile& tile() const { return m_tile; }
    // The width that shows the label and the value, set `valuePixelSize` high, with its suffix whole.
    int wantedWidth(int valuePixelSize) const;

private:
    void refresh();
    StatTile m_tile;
    QWidget* m_content;
};

// Tiles side by side, each taking an equal share of the width. Where the row is too narrow for every tile to show
// its value (a small window), the tiles go on two or more lines instead of being squeezed to their icons.
class StatRow : public QWidget {
    Q_OBJECT
public:
    // The least width of a tile whose value is read: the icon, and a short value with its suffix.
    static constexpr int kLeastTileWidth = 140;

    explicit StatRow(QList<StatTile> tiles = {}, QWidget* parent = nullptr);
    void setTiles(QList<StatTile> tiles);
    QList<StatTile> tiles() const;
    QList<StatTileView*> views() const { return m_views; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void shareByContent();

    QGridLayout* m_layout;
    QList<StatTileView*> m_views;
    int m_perLine = 0;
};

} // namespace talvoro
