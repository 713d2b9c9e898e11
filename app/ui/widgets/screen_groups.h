#pragma once

#include "data/database.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace talvoro {

// A user's live screen used as a machine group.
struct ScreenGroup {
    QString id;
    QStringList machineIds;
    bool operator==(const ScreenGroup&) const = default;
};

// Groups rows of (EKRANID, MACHINEID) by exact screen name, in row order.
QList<ScreenGroup> groupScreenRows(const Rows& rows);

// The user's screens with their active machines, by screen name, machines by display name. Errors pass on.
QCoro::Task<QList<ScreenGroup>> loadScreenGroups(AppDatabase& db, QString userName);

// A wrapping row of choice chips; pressing any chip (the selected one too) reports its index.
class GroupChips : public QWidget {
    Q_OBJECT
public:
    explicit GroupChips(QStringList names = {}, int selectedIndex = -1, QWidget* parent = nullptr);

    void setNames(const QStringList& names);
    void setSelectedIndex(int index);
    const QStringList& names() const { return m_names; }
    int selectedIndex() const { return m_selected; }

    // Chip rectangles laid out for a width.
    QList<QRect> chipRects(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont chipFont() const;

    QStringList m_names;
    int m_selected;
};

} // namespace talvoro
