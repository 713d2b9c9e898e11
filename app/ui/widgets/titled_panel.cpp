/*
 * Stacks a header row, a one-pixel divider and a content widget in one column and hands that
 * column to the base class as its child. The whole title is kept in m_titleText, while the label
 * holds only the cut form, so a resize of the label or a new title can cut afresh from the whole
 * text.
 */
#include "ui/widgets/titled_panel.h"

#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QBoxLayout>
#include <QFrame>
#include <QEvent>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

TitledPanel::TitledPanel(const QString& title, QWidget* content, QWidget* action, QWidget* parent)
    : HoverPanel(nullptr, {}, 14, std::nullopt, parent), m_titleText(title), m_content(content)
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, kPanelBodyFoot);
    column->setSpacing(0);
    auto* header = new QWidget(body);
    header->setFixedHeight(40 + 18);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 12, 8);
    row->setSpacing(8);
    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    QFont f = m_title->font();
    f.setPointSize(15);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setMinimumWidth(40);
    // Ignored drops the text's width from the layout, so the label takes what the action leaves,
    // down to 40. The cut text that elide() sets therefore can't change the label's width and set
    // off another resize.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);
    if (action)
        row->addWidget(action);
    column->addWidget(header);
    auto* line = new QFrame(body);
    line->setFixedHeight(1);
    setThemedStyleSheet(line, u"background: @border;"_s);
    column->addWidget(line);
    if (content) {
        content->setParent(body);
        column->addWidget(content, 1);
    }
    setChild(body);
    elide();
}

void TitledPanel::setTitle(const QString& title)
{
    m_titleText = title;
    elide();
}

bool TitledPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::Resize)
        elide();
    return HoverPanel::eventFilter(watched, event);
}

void TitledPanel::elide()
{
    const int width = std::max(40, m_title->width());
    m_title->setText(m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, width));
    m_title->setToolTip(m_titleText);
}

} // namespace talvoro
