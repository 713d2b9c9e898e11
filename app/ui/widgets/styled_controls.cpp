#include "ui/widgets/styled_controls.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QColor roleColour(TextRole role, const QWidget* widget)
{
    const AppColors c = AppColors::of(widget);
    switch (role) {
    case TextRole::muted:
        return c.mutedText;
    case TextRole::tableText:
        return c.secondaryText;
    case TextRole::danger:
        return c.danger;
    case TextRole::primary:
        return c.primary;
    case TextRole::text:
        break;
    }
    return c.text;
}

// Paints its text on one line, cut with an ellipsis; the full text stays the label's text.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(10, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        p.drawText(r, int(alignment() | Qt::TextSingleLine),
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

void setLabelRole(QLabel* label, TextRole role)
{
    auto apply = [label, role] {
        label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(roleColour(role, label).name()));
    };
    apply();
    QObject::connect(&AppThemes::instance(), &AppThemes::applied, label, apply);
}

QPushButton* makeButton(const QString& text, const QString& icon, ButtonLook look)
{
    auto* b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    auto apply = [b, icon, look] {
        const AppColors c = AppColors::of(b);
        const QColor ink = look == ButtonLook::filled ? QColor(Qt::white)
            : look == ButtonLook::danger              ? schemeErrorColor(c)
                                                      : c.primary;
        if (!icon.isEmpty())
            b->setIcon(materialIcon(icon, ink, 18));
        const QString base =
            u"QPushButton { color: %1; border-radius: 8px; padding: 6px 14px; font-weight: 600; "_s.arg(ink.name());
        QString sheet;
        if (look == ButtonLook::filled)
            sheet = base
                + u"background: %1; border: none; } QPushButton:disabled { background: %2; color: %3; }"_s.arg(
                    c.primary.name(), AppColors::withOpacity(c.overlay, 0.12).name(QColor::HexArgb),
                    c.mutedText.name());
        else if (look == ButtonLook::tonal)
            sheet = base
                + u"background: %1; border: none; } QPushButton:hover { background: %2; }"
                  u" QPushButton:disabled { background: %3; color: %4; }"_s.arg(
                      AppColors::withOpacity(c.primary, 0.14).name(QColor::HexArgb),
                      AppColors::withOpacity(c.primary, 0.22).name(QColor::HexArgb),
                      AppColors::withOpacity(c.overlay, 0.08).name(QColor::HexArgb), c.mutedText.name());
        else if (look == ButtonLook::outlined)
            sheet = base
                + u"background: transparent; border: 1px solid %1; } QPushButton:disabled { color: %2; }"_s.arg(
                    c.border.name(), c.mutedText.name());
        else
            sheet = base
                + u"background: transparent; border: none; } QPushButton:disabled { color: %1; }"_s.arg(
                    c.mutedText.name());
        b->setStyleSheet(sheet);
    };
    apply();
    QObject::connect(&AppThemes::instance(), &AppThemes::applied, b, apply);
    return b;
}

namespace {

QLabel* styled(QLabel* label, int pixelSize, QFont::Weight weight, TextRole role)
{
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    setLabelRole(label, role);
    return label;
}

} // namespace

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, TextRole role, QWidget* parent)
{
    return styled(new QLabel(text, parent), pixelSize, weight, role);
}

QLabel* makeElidedLabel(const QString& text, int pixelSize, QFont::Weight weight, TextRole role, QWidget* parent)
{
    auto* label = styled(new ElidedLabel(text, parent), pixelSize, weight, role);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

} // namespace talvoro
