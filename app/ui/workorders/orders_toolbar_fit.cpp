/*
 * Keeps a toolbar on one line by changing the form of its items as the width changes. The event
 * filter notices a resize or layout request, fit() adds up the visible items, the pure function
 * fitToolbar() picks a form, and fit() applies it when it differs from the current one. The lists
 * of buttons, words and measured widths run in parallel, so one index serves them all.
 */
#include "ui/workorders/orders_toolbar_fit.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/wrap_layout.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// With 4 items, fixed 300, worded 200 and 760 available, the row is 16 too wide: three gaps give 4
// each and the search field the last 4, so the result is 236, 8, false.
ToolbarFit fitToolbar(int available, const ToolbarWidths& widths)
{
    const int gaps = std::max(0, widths.items - 1);
    for (const bool wordless : {false, true}) {
        int over = widths.fixed + kToolbarSearchWidth + gaps * kToolbarGap
            + (wordless ? widths.wordless : widths.worded) - available;
        if (over <= 0)
            return {kToolbarSearchWidth + std::clamp(widths.searchWanted - kToolbarSearchWidth, 0, -over), kToolbarGap,
                    wordless};
        // Rounded up, so the gaps may give more than is missing; the max() below then keeps the
        // field at its full width.
        const int perGap = gaps > 0 ? std::min(kToolbarGap - kToolbarMinGap, (over + gaps - 1) / gaps) : 0;
        over -= perGap * gaps;
        if (over <= kToolbarSearchWidth - kToolbarSearchMinWidth)
            return {kToolbarSearchWidth - std::max(0, over), kToolbarGap - perGap, wordless};
    }
    return {kToolbarSearchWidth, kToolbarGap, false};
}

OrdersToolbarFit::OrdersToolbarFit(QWidget* toolbar, WrapLayout* layout, QLineEdit* search, QList<QPushButton*> exports)
    : QObject(toolbar), m_toolbar(toolbar), m_layout(layout), m_search(search), m_exports(std::move(exports))
{
    // The words are taken here, before showWords() can empty a button's text.
    for (QPushButton* b : m_exports) {
        m_words << b->text();
        b->setAccessibleName(b->text());
    }
    toolbar->installEventFilter(this);
}

bool OrdersToolbarFit::eventFilter(QObject* watched, QEvent* event)
{
    // A new width, or items that changed their sizes (a change of set restyles them).
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fit(m_toolbar->width());
    return QObject::eventFilter(watched, event);
}

void OrdersToolbarFit::fit(int width)
{
    // Both forms of the export buttons are measured once, with the style in effect.
    if (m_wordedWidths.isEmpty()) {
        for (qsizetype i = 0; i < m_exports.size(); ++i) {
            QPushButton* b = m_exports[i];
            b->ensurePolished();
            showWords(i, true);
            m_wordedWidths << b->sizeHint().width();
            showWords(i, false);
            m_wordlessWidths << b->sizeHint().width();
            showWords(i, !m_current.wordless);
        }
    }
    ToolbarWidths widths;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem* item = m_layout->itemAt(i);
        QWidget* w = item->widget();
        if (!w || item->isEmpty())
            continue;
        ++widths.items;
        const qsizetype e = m_exports.indexOf(w);
        if (e >= 0) {
            widths.worded += m_wordedWidths[e];
            widths.wordless += m_wordlessWidths[e];
        } else if (w != m_search) {
            // The search field counts as an item but adds no width here, because fitToolbar() adds
            // its own value for it.
            widths.fixed += item->sizeHint().width();
        }
    }
    widths.searchWanted = placeholderFitWidth(m_search);
    const ToolbarFit next = fitToolbar(width, widths);
    // Applying a form can bring another layout request, and the equal result ends that loop. The
    // start value of m_current counts as applied, so the toolbar must begin with that gap and
    // field width.
    if (next == m_current)
        return;
    m_current = next;
    m_search->setFixedWidth(next.searchWidth);
    m_layout->setGap(next.gap);
    for (qsizetype i = 0; i < m_exports.size(); ++i)
        showWords(i, !next.wordless);
}

void OrdersToolbarFit::showWords(qsizetype index, bool words)
{
    QPushButton* b = m_exports[index];
    b->setText(words ? m_words[index] : QString());
    b->setToolTip(words ? QString() : m_words[index]);
    setIconBesideTextShown(b, words);
    // Without its words the button is as square as the icon button beside it.
    b->setStyleSheet(words ? QString() : u"QPushButton { padding: 7px 7px; }"_s);
}

} // namespace talvoro
