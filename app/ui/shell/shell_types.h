#pragma once

#include "core/acl.h"
#include "ui/page_types.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace talvoro {

// The pages of the shell, in navigation order.
enum class AppPage { canliIzleme, grafikler, raporlar, isGuncelle, isEmirleri, fire, personel, bakim, ayarlar };

// The value's name: its identity in the quick search.
QString pageName(AppPage page);
std::optional<AppPage> pageFromName(const QString& name);

// One entry of the navigation table.
struct NavItem {
    AppPage page;
    AclTag tag;
    QString icon;         // shown when not selected
    QString selectedIcon; // shown when selected
    QString label;
    bool needsDatabase;
};

// The nine entries in sidebar and shortcut order.
const QList<NavItem>& navigationTable();
const NavItem& navItemOf(AppPage page);

// Entries whose tag the rights allow, in table order.
QList<NavItem> allowedNavItems(const std::function<bool(int)>& isAllowed);
// An entry can be opened when it does not need the database or the database is connected.
bool canOpenNavItem(const NavItem& item, bool connected);
// Ctrl+1..8: the page at position n (0..7) of the allowed entries when it can be opened.
std::optional<AppPage> nthOpenablePage(int n, const QList<NavItem>& allowed, bool connected);

// One quick-search hit.
struct QuickResult {
    QuickKind kind;
    QString value;
    QString label;
    QString subtitle;
};

// What the shell does with a quick-search hit.
struct QuickRoute {
    enum class Action { none, open, openWithGraphTarget, handOver, message };
    Action action = Action::none;
    AppPage page = AppPage::canliIzleme;
    QuickKind targetKind = QuickKind::page; // for handOver
    QString message;                        // for message
};

QuickRoute routeQuickResult(const QuickResult& result, const QList<NavItem>& allowed, bool connected);

} // namespace talvoro
