/*
 * Builds the card for one machine: its name, a button for assigning somebody, and either a short
 * notice or a scrolling, wrapping set of person chips. A card is filled once in its constructor
 * and has no way to take new data, so a change means a new card. It writes nothing itself; presses
 * leave it as signals, the chips' through a callback that carries a copy of the plan. Text that
 * gets cut is worked out again from the current width, in the title at each paint and in a chip
 * when its label changes or its tooltip is asked for.
 */
#include "ui/personel/assign_machine_card.h"

#include "core/clock.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painted_texts.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/wrap_layout.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// One moment, passed in as now, decides the wording: a start after it reads as planned, a start
// equal to or before it as running since then. An open-ended plan has no end part.
QString chipTooltip(const PersonelPlan& plan, const QDateTime& now)
{
    QString text = plan.start > now ? u"Planlı: "_s + personel::dateTimeText(plan.start) + u" başlar"_s
                                    : personel::dateTimeText(plan.start) + u" tarihinden beri"_s;
    if (plan.end)
        text += u", "_s + personel::dateTimeText(*plan.end) + u" biter"_s;
    text += u"  •  "_s + plan.shiftName;
    if (plan.weekends)
        text += u" (hafta sonu dahil)"_s;
    return text + u"  •  "_s + plan.userName;
}

// A machine's name on its card: on one line where it fits, else broken between words onto a second line (the card
// is high enough for two), and cut with an ellipsis only past that; the tooltip holds it whole.
class CardTitle : public ElidedLabel {
public:
    explicit CardTitle(const QString& text, QWidget* parent) : ElidedLabel(text, parent) {}

    bool hasHeightForWidth() const override { return true; }
    // The layout asks with the outer width, so the margins come off before the text is broken and
    // go back on for the height. With a line spacing of 18 and no margins, a name on two lines
    // needs 36.
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        return int(lines(width - m.left() - m.right()).size()) * fontMetrics().lineSpacing() + m.top() + m.bottom();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        const QStringList shown = lines(r.width());
        // Cut when its second line is: the width it needed is that line's whole.
        const QString rest = shown.size() > 1 ? text().mid(shown.first().size() + 1) : text();
        // Breaking a line drops exactly one space, so joining with one space gives the full text
        // back unless an ellipsis was put in; that comparison is what marks the text as cut.
        PaintedTexts(this).note(text(), fontMetrics().horizontalAdvance(rest), r.width(), shown.join(u' ') != text());
        const int top = r.top() + (r.height() - int(shown.size()) * fontMetrics().lineSpacing()) / 2;
        for (qsizetype i = 0; i < shown.size(); ++i)
            p.drawText(
                QRect(r.left(), top + int(i) * fontMetrics().lineSpacing(), r.width(), fontMetrics().lineSpacing()),
                int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown[i]);
    }

private:
    // Returns one or two lines. For "CNC Torna Tezgah 12" in a width that holds "CNC Torna" but
    // not "CNC Torna Tezgah", cut ends at 9 and the result is "CNC Torna" and "Tezgah 12".
    // heightForWidth and paintEvent both use it, so the reserved height and the drawn lines agree.
    QStringList lines(int width) const
    {
        const QFontMetrics fm = fontMetrics();
        const QString all = text();
        if (width <= 0 || fm.horizontalAdvance(all) <= width)
            return {all};
        // The first line ends at the last space that lets it fit; the rest goes on the second line.
        qsizetype cut = -1;
        for (qsizetype i = all.indexOf(u' '); i > 0; i = all.indexOf(u' ', i + 1)) {
            if (fm.horizontalAdvance(all.left(i)) > width)
                break;
            cut = i;
        }
        // No space came early enough, as with a single long word, so everything stays on one
        // shortened line.
        if (cut < 0)
            return {elideToRoom(fm, all, width)};
        return {all.left(cut), elideToRoom(fm, all.mid(cut + 1), width)};
    }
};

// A person's chip on a machine card; a press opens the plan's menu.
class PlanChip : public QFrame {
public:
    PlanChip(const PersonelPlan& plan, std::function<void(QPoint)> onPress, QWidget* parent)
        : QFrame(parent), m_onPress(std::move(onPress))
    {
        setObjectName(u"planChip"_s);
        setCursor(Qt::PointingHandCursor);
        setThemedStyleSheet(this,
                            u"#planChip { background: @primary/8; border: 1px solid @border; border-radius: 13px; }"_s);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(2, 2, 10, 2);
        h->setSpacing(6);
        h->addWidget(new Initials(plan.name, 22, this));
        // A name longer than the card ends in an ellipsis; the chip's tooltip then starts with it whole.
        m_name = new ElidedLabel(plan.name, this);
        // With no tooltip of its own the label leaves the request to the chip, whose text also
        // tells the plan.
        m_name->setToolTip(QString());
        m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_name->setMinimumWidth(24);
        // Whether the name is cut changes with its width, which the chip's layout may give it after the chip's own
        // resize, and with its font and style sheet, which may come later still.
        m_name->installEventFilter(this);
        setThemedStyleSheet(m_name, u"background: transparent; border: none; color: @text;"_s);
        h->addWidget(m_name);
        // Read once, so the tooltip's wording and the fading below judge the start by the same
        // moment.
        const QDateTime now = Clock::now();
        m_planText = chipTooltip(plan, now);
        setToolTip(m_planText);
        if (plan.start > now) {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.55);
            setGraphicsEffect(fade);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_name) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::FontChange:
            case QEvent::StyleChange:
                updateTip();
                break;
            default:
                break;
            }
        }
        return QFrame::eventFilter(watched, event);
    }

    bool event(QEvent* event) override
    {
        // Refreshed before the base class shows it, which covers changes the filter above does not
        // watch for.
        if (event->type() == QEvent::ToolTip)
            updateTip();
        return QFrame::event(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base handler is not called and the event stays accepted, so a release on a chip does
        // not travel on to the card and count as a tap there too.
        if (event->button() == Qt::LeftButton && m_onPress)
            m_onPress(event->globalPosition().toPoint());
    }

private:
    void updateTip() { setToolTip(m_name->cut() ? m_name->text() + u'\n' + m_planText : m_planText); }

    std::function<void(QPoint)> m_onPress;
    ElidedLabel* m_name = nullptr;
    QString m_planText;
};

} // namespace

AssignMachineCard::AssignMachineCard(GraphMachine machine, QList<PersonelPlan> plans, bool selected, QWidget* parent)
    : QFrame(parent), m_machine(std::move(machine))
{
    setObjectName(u"machineCard"_s);
    const AppColors c = AppColors::of(this);
    setThemedStyleSheet(
        this,
        selected ? u"#machineCard { background: @primary/10; border: 1.5px solid @primary; border-radius: 12px; }"_s
                 : u"#machineCard { background: @overlay/3; border: 1px solid @border; border-radius: 12px; }"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 8, 6, 8);
    v->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel(this);
    setThemedPixmap(icon, u"precision_manufacturing"_s, u"@mutedText"_s, 18);
    icon->setStyleSheet(u"background: transparent; border: none;"_s);
    // Cards are narrow at small windows: the name takes a second line, then ends in an ellipsis.
    auto* title = new CardTitle(m_machine.text, this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    title->setFont(titleFont);
    setLabelRole(title, TextRole::text);
    title->setMinimumWidth(20);
    m_assign = new QToolButton(this);
    styleIconButton(m_assign);
    m_assign->setToolTip(u"Personel ata"_s);
    setThemedIcon(m_assign, u"person_add"_s, u"@primary"_s, 20);
    connect(m_assign, &QToolButton::clicked, this, &AssignMachineCard::assignRequested);
    head->addWidget(icon);
    head->addWidget(title, 1);
    head->addWidget(m_assign);
    v->addLayout(head);
    // The early return leaves m_chips empty and builds no scroll area; the stretch holds the
    // notice under the title.
    if (plans.isEmpty()) {
        auto* none = new QLabel(u"Personel atanmamış"_s, this);
        none->setWordWrap(true);
        setThemedStyleSheet(none, u"background: transparent; border: none; font-size: 12.5px; color: @mutedText;"_s);
        v->addWidget(none);
        v->addStretch(1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    auto* host = new QWidget;
    host->setObjectName(u"planChips"_s);
    host->setStyleSheet(u"#planChips { background: transparent; }"_s); // not the chips' tooltips
    auto* wrap = new WrapLayout(host, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const PersonelPlan& plan : plans) {
        // The callback keeps its own copy of the plan, as the list passed to the constructor is
        // gone by the time of a press. Chips are added in the order of that list.
        auto* chip = new PlanChip(
            plan, [this, plan](QPoint global) { Q_EMIT planMenuRequested(plan, global); }, host);
        wrap->addWidget(chip);
        m_chips.append(chip);
    }
    scroll->setWidget(host);
    v->addWidget(scroll, 1);
}

void AssignMachineCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A listener may replace this card in answer, so nothing of the card is touched after the
    // signal.
    if (event->button() == Qt::LeftButton)
        Q_EMIT tapped();
}

void AssignMachineCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the first click's release ahead of this, so one double click yields tapped first
    // and then doubleTapped.
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleTapped();
}

} // namespace talvoro
