/*
 * Holds the fixed table of pages and decides which of them a user may open, by number or from a
 * quick search result. The table rows are turned once into a shared list of navigation items,
 * which is then filtered by a permission callback into the allowed list. Callers pass that allowed
 * list and the connection state back in, since nothing here remembers the user or the connection.
 * Quick results become a route that the caller carries out; no page is opened here.
 */
#include "ui/shell/shell_types.h"

namespace talvoro {
namespace {

struct PageRow {
    AppPage page;
    int tag;
    const char* name;
    const char* icon;
    bool needsDatabase;
};

// Row order is the navigation order, and so the order of the allowed list that nthOpenablePage
// indexes. The table must not be empty, because navItemOf falls back to its first entry.
const PageRow kPages[] = {
    {AppPage::canliIzleme, Acl::kTagLive, "canliIzleme", "speed", false},
    {AppPage::grafikler, Acl::kTagGraphs, "grafikler", "analytics", true},
    {AppPage::raporlar, Acl::kTagReports, "raporlar", "summarize", true},
    {AppPage::isGuncelle, Acl::kTagPartAssign, "isGuncelle", "precision_manufacturing", false},
    {AppPage::isEmirleri, Acl::kTagWorkOrders, "isEmirleri", "assignment", true},
    {AppPage::fire, Acl::kTagScrap, "fire", "delete_sweep", true},
    {AppPage::personel, Acl::kTagPersonel, "personel", "groups", true},
    {AppPage::bakim, Acl::kTagMaintenance, "bakim", "handyman", true},
    {AppPage::ayarlar, Acl::kTagSettings, "ayarlar", "tune", true},
};

AclTag tagOf(int id)
{
    for (const AclTag& t : Acl::mainTags())
        if (t.id == id)
            return t;
    // An id without a main tag keeps its number, so the permission check still works, but the
    // page's label is empty.
    return AclTag{id, {}, {}, {}};
}

QList<NavItem> buildTable()
{
    QList<NavItem> items;
    for (const PageRow& r : kPages) {
        const AclTag tag = tagOf(r.tag);
        // The font has one style per symbol; both looks use it and differ by colour.
        const QString icon = QString::fromLatin1(r.icon);
        items.append(NavItem{r.page, tag, icon, icon, tag.caption, r.needsDatabase});
    }
    return items;
}

} // namespace

QString pageName(AppPage page)
{
    for (const PageRow& r : kPages)
        if (r.page == page)
            return QString::fromLatin1(r.name);
    return {};
}

// The match is exact and case-sensitive: "fire" finds a page, "Fire" gives nullopt.
std::optional<AppPage> pageFromName(const QString& name)
{
    for (const PageRow& r : kPages)
        if (name == QLatin1String(r.name))
            return r.page;
    return std::nullopt;
}

// Built on the first call and never changed afterwards, so references to its items stay valid.
const QList<NavItem>& navigationTable()
{
    static const QList<NavItem> table = buildTable();
    return table;
}

const NavItem& navItemOf(AppPage page)
{
    for (const NavItem& item : navigationTable())
        if (item.page == page)
            return item;
    return navigationTable().front();
}

QList<NavItem> allowedNavItems(const std::function<bool(int)>& isAllowed)
{
    QList<NavItem> allowed;
    for (const NavItem& item : navigationTable())
        if (isAllowed(item.tag.id))
            allowed.append(item);
    return allowed;
}

bool canOpenNavItem(const NavItem& item, bool connected)
{
    return !item.needsDatabase || connected;
}

// n counts from 0 within the allowed list, not the full table. A page that needs the database
// keeps its position while disconnected: if grafikler is second, n = 1 gives nullopt instead of
// moving on to the next page.
std::optional<AppPage> nthOpenablePage(int n, const QList<NavItem>& allowed, bool connected)
{
    if (n < 0 || n > 7 || n >= allowed.size() || !canOpenNavItem(allowed.at(n), connected))
        return std::nullopt;
    return allowed.at(n).page;
}

namespace {
// The pointer refers into the caller's list and is valid only while that list is alive and
// unchanged.
const NavItem* findAllowed(AppPage page, const QList<NavItem>& allowed)
{
    for (const NavItem& item : allowed)
        if (item.page == page)
            return &item;
    return nullptr;
}

// The route carries the page and kind but not the found value, which the caller must take from its
// QuickResult.
QuickRoute handOver(AppPage page, QuickKind kind, const QList<NavItem>& allowed, bool connected)
{
    const NavItem* item = findAllowed(page, allowed);
    QuickRoute route;
    if (item && canOpenNavItem(*item, connected)) {
        route.action = QuickRoute::Action::handOver;
        route.page = page;
        route.targetKind = kind;
    } else {
        route.action = QuickRoute::Action::message;
        route.message = navItemOf(page).label + QStringLiteral(" ekranı için yetkiniz yok.");
    }
    return route;
}
} // namespace

QuickRoute routeQuickResult(const QuickResult& result, const QList<NavItem>& allowed, bool connected)
{
    QuickRoute route;
    switch (result.kind) {
    case QuickKind::page:
        if (const std::optional<AppPage> page = pageFromName(result.value)) {
            route.action = QuickRoute::Action::open;
            route.page = *page;
        }
        return route;
    case QuickKind::machine: {
        // Graphs come first. When disconnected, grafikler is refused because it needs the
        // database, so an allowed canliIzleme is opened instead, without a graph target.
        const NavItem* graphs = findAllowed(AppPage::grafikler, allowed);
        if (graphs && canOpenNavItem(*graphs, connected)) {
            route.action = QuickRoute::Action::openWithGraphTarget;
            route.page = AppPage::grafikler;
            return route;
        }
        const NavItem* live = findAllowed(AppPage::canliIzleme, allowed);
        if (live && canOpenNavItem(*live, connected)) {
            route.action = QuickRoute::Action::open;
            route.page = AppPage::canliIzleme;
            return route;
        }
        route.action = QuickRoute::Action::message;
        route.message = QStringLiteral("Makina ekranları için yetkiniz yok.");
        return route;
    }
    case QuickKind::person:
        return handOver(AppPage::personel, QuickKind::person, allowed, connected);
    case QuickKind::part:
        return handOver(AppPage::isGuncelle, QuickKind::part, allowed, connected);
    }
    return route;
}

} // namespace talvoro
