/*
 * Builds the settings page as a menu column beside one tab, and holds small helpers for the tabs:
 * a titled panel, a confirmation, a machine search field and its filter. The page is driven by
 * rebuild(): the constructor, a tap on an entry, a loaded session and an applied theme all call
 * it. It derives the items from the session, draws the menu afresh and then keeps or replaces the
 * tab. m_selected holds the number last chosen, while the drawing and the choice of tab use its
 * clamped form.
 */
#include "ui/settings/settings_page.h"

#include "core/turkish.h"
#include "data/session.h"
#include "ui/settings/acl_tab.h"
#include "ui/settings/data_fix_tab.h"
#include "ui/settings/display_settings.h"
#include "ui/settings/lists_tab.h"
#include "ui/settings/publish_tab.h"
#include "ui/settings/tv_screens_tab.h"
#include "ui/settings/user_screens_tab.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// --- panel --------------------------------------------------------------------------------------------------

SettingsPanel::SettingsPanel(const QString& title, QWidget* body, QWidget* trailing, QWidget* parent)
    : HoverPanel(nullptr, {}, 14, std::nullopt, parent), m_body(body)
{
    // The rows are laid out in a widget of their own, which goes to the hover panel once it is
    // filled. Its side margins are zero so that the divider runs the full width; the title row
    // brings its own.
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, kPanelBodyFoot);
    layout->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 12, 12, 12);
    m_title = new QLabel(title, content);
    m_title->setObjectName(u"panelTitle"_s);
    setThemedStyleSheet(m_title, u"font-size: 15px; font-weight: 700; color: @text;"_s);
    titleRow->addWidget(m_title, 1);
    // The title's stretch takes the spare width and so pushes the control to the right edge. The
    // control becomes a child of content when the title row is added to the layout below, and is
    // destroyed with it from then on.
    if (trailing)
        titleRow->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(titleRow);
    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, u"background: @border; border: none;"_s);
    layout->addWidget(divider);
    // The caller may have built the body under another parent; from here content owns it. The
    // stretch of 1 gives it all the height that the title row and divider leave.
    body->setParent(content);
    layout->addWidget(body, 1);
    setChild(content);
}

void SettingsPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString SettingsPanel::title() const
{
    return m_title->text();
}

// --- confirmation -------------------------------------------------------------------------------------------

QCoro::Task<bool> confirmRisky(QWidget* parent, QString title, QString message, QString confirmLabel)
{
    return askConfirm(parent, std::move(title), std::move(message), std::move(confirmLabel), false, u"İptal"_s);
}

// --- machine search -----------------------------------------------------------------------------------------

QLineEdit* machineSearch(std::function<void(const QString&)> onChanged, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(u"machineSearch"_s);
    field->setPlaceholderText(u"Makina ara"_s);
    field->setFixedSize(150, 34);
    field->setStyleSheet(u"font-size: 13px;"_s);
    addSearchIcon(field);
    // The field is sender and context at once, so the connection and its copy of onChanged go with
    // the field; whatever onChanged captures must live that long. textChanged also fires when code
    // sets the text, not just on typing.
    QObject::connect(field, &QLineEdit::textChanged, field, [onChanged](const QString& text) { onChanged(text); });
    return field;
}

bool machineMatches(const QString& machineText, const QString& filter)
{
    return matchesSearch(filter, {machineText});
}

// --- page ---------------------------------------------------------------------------------------------------

namespace {

// One menu entry: icon, title over subtitle; the selected one tinted with the primary colour.
class MenuEntry : public QFrame {
public:
    // The selected look is fixed at construction and has no setter, so a changed selection needs
    // new entries.
    MenuEntry(const SettingsItem& item, bool selected, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap))
    {
        const AppColors c = AppColors::of(parent);
        setObjectName(u"menuEntry"_s);
        setCursor(Qt::PointingHandCursor);
        setThemedStyleSheet(this,
                            u"QFrame#menuEntry { border-radius: 10px; background: %1; }"_s.arg(
                                selected ? u"@primary/12"_s : u"transparent"_s));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 6, 7);
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        setThemedPixmap(icon, item.icon, selected ? u"@primary"_s : u"@mutedText"_s, 22);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new QLabel(item.title, this);
        title->setObjectName(u"entryTitle"_s);
        setThemedStyleSheet(title, u"font-weight: 600; color: @text;"_s);
        // The menu is 240 wide: a subtitle too long for one line goes on to a second one rather than being cut.
        auto* subtitle = new QLabel(item.subtitle, this);
        subtitle->setObjectName(u"entrySubtitle"_s);
        subtitle->setWordWrap(true);
        setThemedStyleSheet(subtitle, u"font-size: 12px; color: @mutedText;"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }

protected:
    // A tap counts when the left button is released inside the entry, so dragging off it cancels.
    // The callback runs selectItem() and rebuild(), which hides this very entry and schedules its
    // deletion, so nothing that relies on the entry should follow the call.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

SettingsPage::SettingsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"SettingsPage"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(1, 1, 1, 1);
    m_row->setSpacing(0);

    auto* menu = new QScrollArea(this);
    menu->setObjectName(u"settingsMenu"_s);
    menu->setFixedWidth(240);
    menu->setWidgetResizable(true);
    menu->setFrameShape(QFrame::NoFrame);
    // The column shows the page card's own surface: a square fill of its own would cover the card's rounded corners.
    setThemedStyleSheet(menu,
                        u"QScrollArea#settingsMenu { background: transparent; border-right: 1px solid @border; }"_s);
    // The viewport is a separate widget with a fill of its own, which the transparent style of the
    // scroll area does not switch off.
    menu->viewport()->setAutoFillBackground(false);
    auto* menuBody = new QWidget(menu);
    menuBody->setObjectName(u"settingsMenuBody"_s);
    menuBody->setStyleSheet(u"QWidget#settingsMenuBody { background: transparent; }"_s);
    m_menuLayout = new QVBoxLayout(menuBody);
    m_menuLayout->setContentsMargins(6, 12, 6, 12);
    m_menuLayout->setSpacing(2);
    menu->setWidget(menuBody);
    m_row->addWidget(menu);

    // At small windows the page gets less than a tab needs: the tab keeps its room and scrolls, rather than its
    // panels and fields being squeezed over one another.
    m_tabArea = new QScrollArea(this);
    m_tabArea->setObjectName(u"settingsTabArea"_s);
    m_tabArea->setWidgetResizable(true);
    m_tabArea->setFrameShape(QFrame::NoFrame);
    m_tabArea->setStyleSheet(u"QScrollArea#settingsTabArea { background: transparent; }"_s);
    m_tabArea->viewport()->setAutoFillBackground(false);
    m_row->addWidget(m_tabArea, 1);

    // A switch of user by the privileged account changes which items exist.
    connect(&m_context.session(), &UserSession::loaded, this, [this] { rebuild(); });
    // The entries' icons are drawn in the set's colours.
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] { rebuild(); });
    // Needs m_menuLayout and m_tabArea in place, as it fills the one and puts the first tab into
    // the other.
    rebuild();
}

int SettingsPage::effectiveIndex() const
{
    return effectiveSelection(m_selected, int(m_items.size()));
}

QStringList SettingsPage::sectionTitles() const
{
    QStringList titles;
    for (const SettingsSection& section : m_sections)
        titles << section.title;
    return titles;
}

// The number is stored unchecked, since clamping happens on use: 6 stored with 4 items shows entry
// 3, and 6 counts again once the menu is long enough. Choosing the entry already shown redraws the
// menu but keeps its tab.
void SettingsPage::selectItem(int index)
{
    m_selected = index;
    rebuild();
}

void SettingsPage::rebuild()
{
    m_sections = settingsMenu(m_context.session().isServiceUser());
    m_items = settingsItems(m_sections);
    const int shown = effectiveIndex();

    // Deletion is deferred because a tap on one of these entries may be what is running now.
    // Hiding them first keeps them from showing among the new entries until the event loop deletes
    // them.
    for (QWidget* entry : std::as_const(m_entries)) {
        entry->hide();
        entry->deleteLater();
    }
    m_entries.clear();
    // takeAt() hands over layout items, not the widgets in them. The loop also removes the stretch
    // at the end, which is not in m_entries and would otherwise pile up with each rebuild.
    while (QLayoutItem* item = m_menuLayout->takeAt(0))
        delete item;

    // One number runs across the sections, in step with the order of settingsItems(); captions
    // take none. With sections of 3 and 2 items, the second one starts at 3.
    int number = 0;
    for (const SettingsSection& section : std::as_const(m_sections)) {
        auto* caption = new QLabel(turkishUpper(section.title), m_menuLayout->parentWidget());
        caption->setObjectName(u"sectionCaption"_s);
        setThemedStyleSheet(
            caption,
            u"font-size: 12px; font-weight: 700; letter-spacing: 1px; color: @mutedText; padding: 10px 12px 4px 12px;"_s);
        m_menuLayout->addWidget(caption);
        m_entries << caption;
        for (const SettingsItem& item : section.items) {
            const int index = number++;
            auto* entry = new MenuEntry(
                item, index == shown, [this, index] { selectItem(index); }, m_menuLayout->parentWidget());
            m_menuLayout->addWidget(entry);
            m_entries << entry;
        }
    }
    m_menuLayout->addStretch(1);

    // A tab stays only while the selected item is still that very tab: after a switch of user the same number may
    // name another item, one the new user may not open, so numbers are not compared.
    const QVariant id = m_items.isEmpty() ? QVariant() : QVariant(int(m_items.at(shown).tab));
    if (m_tab && m_tab->property("settingsTab") == id)
        return;
    if (m_tab) {
        // setWidget() would delete the old tab at once. Taking it out first leaves its end to
        // deleteLater(), after the current event has been handled.
        m_tabArea->takeWidget();
        m_tab->setParent(this); // hidden, as it was, until it goes
        m_tab->deleteLater();
    }
    m_tab = m_items.isEmpty() ? new QWidget(this) : createTab(m_items.at(shown).tab);
    m_tab->setProperty("settingsTab", id);
    m_tabArea->setWidget(m_tab);
    // Has to follow setWidget(), which turns the automatic fill on for the widget it receives.
    m_tab->setAutoFillBackground(false); // the page's surface shows through, as before
}

// There is no default branch, so a compiler can warn when SettingsTab gains a value without a case
// here. The page is just the first parent of a tab; setWidget() moves it into the scroll area.
QWidget* SettingsPage::createTab(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::tvScreens:
        return new TvScreensTab(m_context, this);
    case SettingsTab::general:
        return new GeneralTab(m_context, this);
    case SettingsTab::userScreens:
        return new UserScreensTab(m_context, this);
    case SettingsTab::acl:
        return new AclTab(m_context, this);
    case SettingsTab::lists:
        return new ListsTab(m_context, this);
    case SettingsTab::publish:
        return new PublishTab(m_context, this);
    case SettingsTab::dataFix:
        return new DataFixTab(m_context, this);
    }
    return new QWidget(this);
}

} // namespace talvoro
