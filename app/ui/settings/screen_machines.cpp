/*
 * Draws the two machine panels of a screen tab and supplies the list, note and row widgets they
 * are built from. ScreenMachinePanels keeps the lists given to show() together with the current
 * search text, and redraw() rebuilds both panels from that state. Clicks do not alter the lists
 * here: they go to the onAdd and onRemove callbacks, and an added or removed machine appears only
 * once show() brings new lists. The layouts and bodies must be filled in by scrollingList() before
 * the first redraw(), which the constructor's order ensures.
 */
#include "ui/settings/screen_machines.h"

#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

void TapRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of the other mouse buttons arrive here too, and only the left one counts as a tap.
    // An empty callback leaves the row without any reaction.
    if (m_onTap && isEnabled() && event->button() == Qt::LeftButton)
        m_onTap();
}

namespace {

// Keeps a list as wide as its widest row whenever its rows change: a row cut at the side would hide its buttons
// behind a sideways scroll bar; at a small window the tab, which scrolls, makes the room. Names in the rows end in an
// ellipsis (whole as their tooltip), so that a long one does not push the tab's other columns out of the window.
class ListWidth : public QObject {
public:
    // The filter is a child of the scroll area it watches over, so nobody else has to delete it.
    explicit ListWidth(QScrollArea* scroll) : QObject(scroll), m_scroll(scroll) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends LayoutRequest to the content widget when its layout is invalidated, which
        // adding or removing a row does, so the width needs no explicit call from redraw().
        if (event->type() == QEvent::LayoutRequest && watched == m_scroll->widget()) {
            const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
            // The scroll bar is counted even while it is hidden, so its appearing takes no room
            // from the rows. With a content minimum of 300 pixels, a 14 pixel bar and no frame the
            // list gets a minimum of 314.
            m_scroll->setMinimumWidth(m_scroll->widget()->minimumSizeHint().width() + bar + 2 * m_scroll->frameWidth());
        }
        // The event must go on to the widget, which still has to lay out its rows.
        return false;
    }

private:
    QScrollArea* m_scroll;
};

} // namespace

// The scroll area is returned without a parent, so the caller must place it in a widget that takes
// ownership. `rows` and `body` belong to it and stay valid only as long as it lives.
QWidget* scrollingList(QVBoxLayout*& rows, QWidget*& body, QWidget*)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body = new QWidget(scroll);
    body->setObjectName(u"listBody"_s);
    // The selector names the body, so the background is not passed down to the rows and labels
    // inside it.
    setThemedStyleSheet(body, u"QWidget#listBody { background: @surface; }"_s);
    rows = new QVBoxLayout(body);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(2);
    scroll->setWidget(body);
    // Installed after setWidget(), because the filter compares the watched widget with the one the
    // scroll area holds.
    body->installEventFilter(new ListWidth(scroll));
    return scroll;
}

// Empties the layout completely, including the stretch that redraw() puts at the end; such an item
// has no widget and is only deleted.
void clearRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        // Out of the tree at once, so lookups by name see only the new rows.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deletion waits for the event loop because the clearing may be started by a click on
            // a button in one of these rows; that button and its running handler must outlive the
            // call.
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it does not delete the
        // widget it held.
        delete item;
    }
}

QLabel* centredNote(const QString& text, QWidget* parent)
{
    auto* note = new QLabel(text, parent);
    note->setObjectName(u"emptyNote"_s);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    setThemedStyleSheet(note, u"color: @mutedText; padding: 24px;"_s);
    return note;
}

// The row carries its title in the object name, so it can be found as "screen:" plus the title. An
// empty subtitle adds no second label, leaving the name alone in the text column.
QWidget* screenRow(const QString& title, const QString& subtitle, bool selected, std::function<void()> onTap,
                   QWidget* parent)
{
    const AppColors c = AppColors::of(parent);
    auto* row = new TapRow(std::move(onTap), parent);
    row->setObjectName(u"screen:"_s + title);
    row->setCursor(Qt::PointingHandCursor);
    // The style below selects on this property, which confines the rounded background to the row
    // itself and keeps it off the labels inside.
    row->setProperty("listRow", true);
    setThemedStyleSheet(row,
                        u"*[listRow=\"true\"] { border-radius: 8px; background: %1; }"_s.arg(
                            selected ? u"@primary/15"_s : u"transparent"_s));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 8, 6);
    layout->setSpacing(10);
    auto* icon = new QLabel(row);
    setThemedPixmap(icon, u"tv"_s, selected ? u"@primary"_s : u"@mutedText"_s, 20);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new ElidedLabel(title, row);
    setThemedStyleSheet(name, u"color: @text; font-weight: 600;"_s);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* sub = new ElidedLabel(subtitle, row);
        setThemedStyleSheet(sub, u"color: @mutedText; font-size: 12px;"_s);
        texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    return row;
}

ScreenMachinePanels::ScreenMachinePanels(const QString& screenTitle, std::function<void(const IdText&)> onAdd,
                                         std::function<void(const IdText&)> onRemove, QWidget* parent)
    : QObject(parent), m_onAdd(std::move(onAdd)), m_onRemove(std::move(onRemove))
{
    // The search text is kept in m_filter and not read back from the field, so redraw() and
    // listedMachineIds() filter by the same value.
    m_search = machineSearch(
        [this](const QString& text) {
            m_filter = text;
            redraw();
        },
        parent);
    m_machinePanel =
        new SettingsPanel(u"Makina Listesi"_s, scrollingList(m_machineRows, m_machineBody, parent), m_search, parent);
    m_chip = new QLabel(parent);
    m_chip->setObjectName(u"countChip"_s);
    setThemedStyleSheet(
        m_chip,
        u"QLabel { background: @primary/15; color: @primary; border-radius: 10px; padding: 2px 10px; font-size: 12px; "
        "font-weight: 600; }"_s);
    m_screenPanel = new SettingsPanel(screenTitle, scrollingList(m_screenRows, m_screenBody, parent), m_chip, parent);
    // Comes last because redraw() writes to both row layouts and to the chip.
    redraw();
}

// Replaces the whole state except the search text, so a reload keeps the list filtered as the user
// left it.
void ScreenMachinePanels::show(const QList<IdText>& machines, const QList<IdText>& screenMachines, bool screenSelected,
                               const QString& emptyText)
{
    m_machines = machines;
    m_screenMachines = screenMachines;
    m_selected = screenSelected;
    m_emptyText = emptyText;
    redraw();
}

bool ScreenMachinePanels::onScreen(const QString& machineId) const
{
    for (const IdText& m : m_screenMachines)
        if (m.id == machineId)
            return true;
    return false;
}

// Rebuilds every row instead of patching single ones: one added machine changes its own row, the
// chip and, at the limit, the arrows of all the others.
void ScreenMachinePanels::redraw()
{
    const AppColors c = AppColors::of(m_machineBody);
    clearRows(m_machineRows);
    clearRows(m_screenRows);
    m_chip->setText(u"%1 / %2"_s.arg(m_screenMachines.size()).arg(kScreenMachineLimit));

    // Adding needs a selected screen with room left: at 19 machines the arrows are active, at 20
    // they are disabled.
    const bool canAdd = m_selected && !full();
    for (const IdText& machine : std::as_const(m_machines)) {
        if (!machineMatches(machine.text, m_filter))
            continue;
        const bool there = onScreen(machine.id);
        // The machine is captured by value, since the callback may lead to show() replacing the
        // list that the loop variable refers to.
        auto* row = new TapRow([this, machine] { m_onAdd(machine); }, m_machineBody);
        row->setObjectName(u"machine:"_s + machine.id);
        // A machine already on the screen stays listed but takes no taps, so it cannot be added
        // twice from here.
        row->setEnabled(!there);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 4, 6, 4);
        auto* name = new ElidedLabel(machine.text, row);
        setThemedStyleSheet(name, u"color: %1;"_s.arg(there ? u"@mutedText"_s : u"@text"_s));
        layout->addWidget(name, 1);
        if (there) {
            auto* mark = new QLabel(row);
            setThemedPixmap(mark, u"check_circle"_s, u"@ok"_s, 20);
            mark->setToolTip(u"Ekranda"_s);
            layout->addWidget(mark);
        } else {
            auto* add = new QToolButton(row);
            add->setObjectName(u"add:"_s + machine.id);
            styleIconButton(add);
            setThemedIcon(add, u"arrow_forward"_s, canAdd ? u"@primary"_s : u"@mutedText"_s, 20);
            add->setToolTip(full() ? u"Ekran dolu (20 makina)"_s : u"Ekrana ekle"_s);
            add->setEnabled(canAdd);
            connect(add, &QToolButton::clicked, this, [this, machine] { m_onAdd(machine); });
            layout->addWidget(add);
        }
        m_machineRows->addWidget(row);
    }
    // The stretch takes the spare height, so that a few rows stay together at the top.
    m_machineRows->addStretch(1);

    if (m_screenMachines.isEmpty()) {
        m_screenRows->addWidget(centredNote(m_emptyText, m_screenBody));
    } else {
        for (const IdText& machine : std::as_const(m_screenMachines)) {
            auto* row = new QFrame(m_screenBody);
            row->setObjectName(u"onScreen:"_s + machine.id);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(10, 4, 6, 4);
            auto* icon = new QLabel(row);
            setThemedPixmap(icon, u"precision_manufacturing"_s, u"@mutedText"_s, 18);
            layout->addWidget(icon);
            auto* name = new ElidedLabel(machine.text, row);
            setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
            layout->addWidget(name, 1);
            auto* remove = new QToolButton(row);
            remove->setObjectName(u"remove:"_s + machine.id);
            styleIconButton(remove);
            setThemedIcon(remove, u"remove_circle"_s, u"@danger"_s, 20);
            remove->setToolTip(u"Ekrandan çıkar"_s);
            connect(remove, &QToolButton::clicked, this, [this, machine] { m_onRemove(machine); });
            layout->addWidget(remove);
            m_screenRows->addWidget(row);
        }
    }
    m_screenRows->addStretch(1);
}

// Worked out from the data with the same match as redraw(), so the order is that of the rows.
// Machines already on the screen are included.
QStringList ScreenMachinePanels::listedMachineIds() const
{
    QStringList ids;
    for (const IdText& machine : m_machines)
        if (machineMatches(machine.text, m_filter))
            ids << machine.id;
    return ids;
}

// Returns null when the machine is filtered out or already on the screen, because redraw() creates
// no arrow in these cases.
QToolButton* ScreenMachinePanels::addButton(const QString& machineId) const
{
    return m_machineBody->findChild<QToolButton*>(u"add:"_s + machineId);
}

// Returns null for a machine that is not on the screen. Like the result of addButton(), the
// pointer is good only until the next redraw().
QToolButton* ScreenMachinePanels::removeButton(const QString& machineId) const
{
    return m_screenBody->findChild<QToolButton*>(u"remove:"_s + machineId);
}

QString ScreenMachinePanels::chipText() const
{
    return m_chip->text();
}

QString ScreenMachinePanels::screenEmptyText() const
{
    return m_screenMachines.isEmpty() ? m_emptyText : QString();
}

} // namespace talvoro
