#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QScrollArea;

namespace talvoro {

// Paints a small view before an entry's icon (the theme menu's colour swatch).
using MenuLeadingPainter = std::function<void(QPainter&, const QRectF&)>;

struct AppMenuOptions {
    bool checked = false;
    bool danger = false;
    bool enabled = true;
    QString icon;               // Material icon name, or empty
    MenuLeadingPainter leading; // or empty
    QString trailing;           // or empty
};

// What a popup entry shows, without its value.
struct AppMenuEntryView {
    QString label;
    AppMenuOptions options;
};

template <typename T>
struct AppMenuItem {
    QString label;
    T value;
    AppMenuOptions options;
    AppMenuEntryView view() const { return {label, options}; }
};

// A popup menu entry of height 40 that yields its value when chosen (only when enabled).
template <typename T>
AppMenuItem<T> appMenuItem(QString label, T value, AppMenuOptions options = {})
{
    return AppMenuItem<T>{std::move(label), std::move(value), std::move(options)};
}

struct AppMenuConstraints {
    int minWidth = 0;
    int maxHeight = 332;
};

// Size limits of every popup menu: at least minWidth wide, at most 332 high.
AppMenuConstraints appMenuConstraints(int minWidth = 0);

inline constexpr int kMenuEntryHeight = 40;
inline constexpr int kMenuPadding = 6;

class AppMenuList;

// The popup of all menus: entries of one height, scrolling past the height limit. Reports the chosen index,
// or -1 when dismissed (Escape, a click outside).
class AppMenuPopup : public QFrame {
    Q_OBJECT
public:
    AppMenuPopup(QWidget* context, QList<AppMenuEntryView> entries, AppMenuConstraints constraints);
    ~AppMenuPopup() override;

    // Opens with its top-left at a point of the context's window, kept inside the window.
    void openAtWindowPoint(const QPoint& windowPoint);
    // Opens under a widget, at least as wide as minWidth.
    void openBelow(const QWidget* anchor);

    int entryCount() const;
    const QList<AppMenuEntryView>& entries() const { return m_entries; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Chooses an entry as a click would (nothing for a disabled entry).
    void activate(int index);

    // The popup that is open now, if any (tests drive it).
    static AppMenuPopup* current();

Q_SIGNALS:
    void finished(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish(int index);
    QSize preferredSize() const;
    void placeInside(QPoint globalTopLeft, const QWidget* window);

    QPointer<QWidget> m_context;
    QList<AppMenuEntryView> m_entries;
    AppMenuConstraints m_constraints;
    QScrollArea* m_scroll = nullptr;
    AppMenuList* m_list = nullptr;
    bool m_done = false;
};

// Waits for the popup's answer; the popup deletes itself afterwards.
QCoro::Task<int> runAppMenu(AppMenuPopup* popup);

// Opens a menu at a point of the context's window; the chosen index or -1.
QCoro::Task<int> showAppMenuIndex(QWidget* context, QPoint windowPoint, QList<AppMenuEntryView> entries);

// Opens a menu at a point of the context's window (normally where the secondary button went down);
// the chosen entry's value, or none when dismissed.
template <typename T>
QCoro::Task<std::optional<T>> showAppMenu(QWidget* context, QPoint windowPoint, QList<AppMenuItem<T>> items)
{
    QList<AppMenuEntryView> views;
    for (const AppMenuItem<T>& item : items)
        views.append(item.view());
    const int index = co_await showAppMenuIndex(context, windowPoint, views);
    if (index < 0 || index >= items.size())
        co_return std::optional<T>{};
    co_return std::optional<T>{items.at(index).value};
}

// The "İşlemler" button of list rows: three vertical dots that open the given entries.
class ActionMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit ActionMenuButton(QWidget* parent = nullptr);

protected:
    virtual QList<AppMenuEntryView> entryViews() const = 0;
    virtual void chosen(int index) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> open();
};

template <typename T>
class AppActionMenu : public ActionMenuButton {
public:
    AppActionMenu(QList<AppMenuItem<T>> items, std::function<void(const T&)> onSelected, QWidget* parent = nullptr)
        : ActionMenuButton(parent), m_items(std::move(items)), m_onSelected(std::move(onSelected))
    {}

protected:
    QList<AppMenuEntryView> entryViews() const override
    {
        QList<AppMenuEntryView> views;
        for (const AppMenuItem<T>& item : m_items)
            views.append(item.view());
        return views;
    }
    void chosen(int index) override
    {
        if (m_onSelected && index >= 0 && index < m_items.size())
            m_onSelected(m_items.at(index).value);
    }

private:
    QList<AppMenuItem<T>> m_items;
    std::function<void(const T&)> m_onSelected;
};

template <typename T>
struct SelectorItem {
    T value;
    QString label;
    QString trailing; // empty = none
};

// The card that shows a caption, an icon and the chosen item, and opens a menu of the items.
class SelectorCardBase : public QWidget {
    Q_OBJECT
public:
    SelectorCardBase(QString caption, QString icon, QWidget* parent = nullptr);

    void setHint(const QString& hint);
    bool isOpenable() const;
    // Opens the menu as a press would.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual int itemCount() const = 0;
    virtual int currentIndex() const = 0;
    virtual QString itemLabel(int index) const = 0;
    virtual QString itemTrailing(int index) const = 0;
    virtual bool hasHandler() const = 0;
    virtual void report(int index) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void refresh();

private:
    QCoro::Task<void> runMenu();

    QString m_caption;
    QString m_icon;
    QString m_hint;
    bool m_hover = false;
    bool m_menuOpen = false;
};

template <typename T>
class SelectorCard : public SelectorCardBase {
public:
    SelectorCard(QString caption, QString icon, T value, QList<SelectorItem<T>> items,
                 std::function<void(const T&)> onChanged, QWidget* parent = nullptr)
        : SelectorCardBase(std::move(caption), std::move(icon), parent), m_value(std::move(value)),
          m_items(std::move(items)), m_onChanged(std::move(onChanged))
    {
        refresh();
    }

    // The page hands the card its new value and items (the card keeps nothing itself).
    void setValue(const T& value)
    {
        m_value = value;
        refresh();
    }
    void setItems(QList<SelectorItem<T>> items)
    {
        m_items = std::move(items);
        refresh();
    }
    const T& value() const { return m_value; }

protected:
    int itemCount() const override { return int(m_items.size()); }
    int currentIndex() const override
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).value == m_value)
                return i;
        return -1;
    }
    QString itemLabel(int index) const override { return m_items.at(index).label; }
    QString itemTrailing(int index) const override { return m_items.at(index).trailing; }
    bool hasHandler() const override { return bool(m_onChanged); }
    void report(int index) override
    {
        if (m_onChanged && index >= 0 && index < m_items.size())
            m_onChanged(m_items.at(index).value);
    }

private:
    T m_value;
    QList<SelectorItem<T>> m_items;
    std::function<void(const T&)> m_onChanged;
};

} // namespace talvoro
