#pragma once

#include "data/live_repository.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace talvoro {

// The groups themselves (ScreenGroup) come from LiveRepository::screenGroups.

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
