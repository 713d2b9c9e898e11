#include "ui/widgets/toast.h"

#include "ui/theme.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kMostWidth = 560;

// Lays the text out in lines of `width` (one line per line end when negative), each centred; returns the height.
double layOut(QTextLayout& layout, double width)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(width < 0 ? QTextOption::ManualWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width < 0 ? 1e6 : width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// A break the layout may take after each separator of a path, where it takes none by itself (a backslash joins
// with what follows).
constexpr QChar kBreak(0x200B);

// The text as it is laid out: its line ends as the layout takes them, a possible break after each path separator.
QString layoutText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        out += c == u'\n' ? QChar(QChar::LineSeparator) : c;
        if (c == u'/' || c == u'\\')
            out += kBreak;
    }
    return out;
}

} // namespace

Toast::Toast(QWidget* parent) : QLabel(parent)
{
    setObjectName(u"Toast"_s);
    hide();
    m_timer.setSingleShot(true);
    m_timer.setInterval(4000);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // Its colours swap with the brightness of the set.
    connect(&AppThemes::instance(), &AppThemes::applied, this, &Toast::restyle);
}

void Toast::restyle()
{
    const AppColors c = AppColors::of(this);
    const QColor bg = c.isDark() ? c.sidebarHover : c.text;
    const QColor fg = c.isDark() ? c.text : c.surface;
    setStyleSheet(u"#Toast { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                  u" padding: 12px 18px; font-size: 14px; }"_s.arg(bg.name(), fg.name(), c.border.name()));
}

void Toast::showText(const QString& text)
{
    restyle();
    setText(text);
    place();
    showPlaced();
}

bool Toast::showTextClearOf(const QString& text, const QRect& avoid)
{
    restyle();
    setText(text);
    place();
    constexpr int kGap = 12;
    if (geometry().intersects(avoid)) {
        const int above = avoid.top() - kGap - height();
        if (above < kGap) {
            hide();
            return false;
        }
        move(x(), above);
    }
    showPlaced();
    return true;
}

void Toast::showTextAtTop(const QString& text)
{
    restyle();
    setText(text);
    place();
    move(x(), 12);
    showPlaced();
}

void Toast::showPlaced()
{
    show();
    raise();
    m_timer.start();
}

QMargins Toast::frameMargins() const
{
    // The padding and border of the style sheet, whatever the toast's size now.
    const QRect outer = rect();
    const QRect inner = contentsRect();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

int Toast::heightForWidth(int width) const
{
    const QMargins m = frameMargins();
    QTextLayout layout(layoutText(text()), font());
    const double height = layOut(layout, std::max(1, width - m.left() - m.right()));
    return int(std::ceil(height)) + m.top() + m.bottom();
}

QStringList Toast::lines() const
{
    const QMargins m = frameMargins();
    const QString shown = layoutText(text());
    QTextLayout layout(shown, font());
    layOut(layout, std::max(1, width() - m.left() - m.right()));
    QStringList out;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        out << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).remove(kBreak);
    }
    return out;
}

void Toast::place()
{
    if (!parentWidget())
        return;
    ensurePolished();
    const QMargins m = frameMargins();
    const int most = std::max(m.left() + m.right() + 1, std::min(kMostWidth, parentWidget()->width() - 40));
    QTextLayout oneLine(layoutText(text()), font());
    layOut(oneLine, -1);
    double natural = 0;
    for (int i = 0; i < oneLine.lineCount(); ++i)
        natural = std::max(natural, oneLine.lineAt(i).naturalTextWidth());
    const int width = std::min(most, int(std::ceil(natural)) + m.left() + m.right());
    const int height = std::min(heightForWidth(width), std::max(0, parentWidget()->height() - 56));
    resize(width, height);
    move((parentWidget()->width() - width) / 2, parentWidget()->height() - height - 28);
}

void Toast::paintEvent(QPaintEvent*)
{
    // The frame and background come from the style sheet; the text is laid out here, where a line may break
    // inside a word that is longer than the line.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect();
    QTextLayout layout(layoutText(text()), font());
    const double height = layOut(layout, box.width());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(box.left(), box.top() + std::max(0.0, (box.height() - height) / 2)));
}

} // namespace talvoro
