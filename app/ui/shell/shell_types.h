#pragma once

#include "core/acl.h"

#include <QList>
#include <QObject>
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

enum class QuickKind { page, machine, person, part };

// One quick-search hit.
struct QuickResult {
    QuickKind kind;
    QString value;
    QString label;
    QString subtitle;
};

// What the shell hands to the personnel and part-assignment pages; seq grows with every hand-over.
struct ShellTarget {
    QuickKind kind;
    QString value;
    qint64 seq = 0;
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

// A page's active flag: true while it is the current page and the shell is not refreshing.
class ActiveFlag : public QObject {
    Q_OBJECT
public:
    explicit ActiveFlag(bool value = false, QObject* parent = nullptr) : QObject(parent), m_value(value) {}
    bool value() const { return m_value; }
    void set(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed(value);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value;
};

// The machine id that the graphs page is to show next.
class GraphTargetHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<QString>& value() const { return m_value; }
    void set(std::optional<QString> value)
    {
        m_value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

class ShellTargetHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<ShellTarget>& value() const { return m_value; }
    void set(std::optional<ShellTarget> value)
    {
        m_value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<ShellTarget> m_value;
};

} // namespace talvoro
