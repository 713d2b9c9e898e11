#include "ui/widgets/toast.h"

#include "ui/theme.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

Toast::Toast(QWidget* parent) : QLabel(parent)
{
    setObjectName(u"Toast"_s);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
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
    show();
    raise();
    m_timer.start();
}

void Toast::place()
{
    if (!parentWidget())
        return;
    const int maxWidth = std::min(560, parentWidget()->width() - 40);
    setMaximumWidth(maxWidth);
    adjustSize();
    const QSize s = sizeHint().boundedTo(QSize(maxWidth, 200));
    resize(s);
    move((parentWidget()->width() - s.width()) / 2, parentWidget()->height() - s.height() - 28);
}

} // namespace talvoro
