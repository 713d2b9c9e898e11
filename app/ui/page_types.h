#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace talvoro {

// What a quick-search hit names.
enum class QuickKind { page, machine, person, part };

// What the shell hands to the personnel and part-assignment pages; seq grows with every hand-over.
struct ShellTarget {
    QuickKind kind;
    QString value;
    qint64 seq = 0;
};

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
