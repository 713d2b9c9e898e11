#pragma once

#include <QString>
#include <QWidget>

namespace talvoro {

// What the page area shows while no page is open.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("Soldaki menüden bir ekran seçin."); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvoro
