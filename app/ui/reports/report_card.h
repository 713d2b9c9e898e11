#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

namespace talvoro {

// The badge colours of the two outputs, on the cards and on the run buttons.
inline const QColor kPdfRed(0xDC, 0x26, 0x26);
inline const QColor kXlsxGreen(0x16, 0xA3, 0x4A);

// The label of an output badge on its tint over the card (a selected card is tinted with the key colour): the badge
// colour, deepened towards the text where it would not read (on a dark set).
QColor reportBadgeInk(const QColor& badge, const AppColors& colors, bool selected);

// Where a card of this size writes its texts, each box one line high: the title, the description's two lines and the
// periods at the foot, apart enough that no line touches the next.
struct ReportCardText {
    QRectF title;
    QRectF firstLine;
    QRectF secondLine;
    QRectF periods;
};
ReportCardText reportCardText(const QSize& card, const QFont& titleFont, const QFont& bodyFont);

// One report kind on the page: icon, badges, title, description and its periods; a click selects it.
class ReportCard : public QWidget {
    Q_OBJECT
public:
    ReportCard(int index, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }

Q_SIGNALS:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_index;
    bool m_selected = false;
    bool m_hover = false;
};

} // namespace talvoro
