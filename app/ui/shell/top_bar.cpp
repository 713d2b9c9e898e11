/*
 * Lays out the strip above the pages and keeps its clock running. The constructor builds the
 * title, pill and clock labels, starts the repeating timer, then calls tick and setConnected once,
 * so texts and style are in place before the first paint. From then on the timer drives tick,
 * while title and connection state change when a caller sets them.
 */
#include "ui/shell/top_bar.h"

#include "core/clock.h"
#include "ui/shell/connection_pill.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/page_frame.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

TopBar::TopBar(int clockMs, QWidget* parent) : QWidget(parent), m_pill(new ConnectionPill(clockMs, this))
{
    setObjectName(u"TopBar"_s);
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 6, 18, 6);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(u"topTitle"_s);
    layout->addWidget(m_title);
    // Takes up the free width: the title stays left, the pill and the clock sit at the right edge.
    layout->addStretch();
    layout->addWidget(m_pill);
    auto* clock = new QVBoxLayout;
    clock->setSpacing(0);
    m_time = new QLabel(this);
    m_time->setObjectName(u"clockTime"_s);
    m_time->setAlignment(Qt::AlignRight);
    // Roboto's digits are of equal width already, so the seconds do not make the clock jitter.
    m_date = new QLabel(this);
    m_date->setObjectName(u"clockDate"_s);
    m_date->setAlignment(Qt::AlignRight);
    clock->addWidget(m_time);
    clock->addWidget(m_date);
    layout->addLayout(clock);
    m_clock.setInterval(clockMs);
    connect(&m_clock, &QTimer::timeout, this, &TopBar::tick);
    m_clock.start();
    // The first timeout comes only after clockMs; without this call the labels would be empty
    // until then.
    tick();
    // Also gives the labels their style sheet, which is set nowhere else in this class.
    setConnected(false);
}

void TopBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void TopBar::setConnected(bool connected)
{
    m_connected = connected;
    setThemedStyleSheet(this,
                        u"#topTitle { color: @text; font-size: 19px; font-weight: 700; }"
                        u" #clockTime { color: @text; font-size: 15px; font-weight: 700; }"
                        u" #clockDate { color: @mutedText; font-size: 11px; }"_s);
    update();
}

void TopBar::tick()
{
    // Read once, so that time and date belong to the same instant, also around midnight.
    const QDateTime now = Clock::now();
    m_time->setText(now.toString(u"HH:mm:ss"_s));
    m_date->setText(now.toString(u"dd.MM.yyyy"_s));
}

void TopBar::paintEvent(QPaintEvent*)
{
    paintSurfacePanel(this);
}

} // namespace talvoro
