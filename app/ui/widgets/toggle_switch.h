#pragma once

#include <QCheckBox>

namespace talvoro {

// An on/off switch: a rounded track with a round knob that sits at the right when on. The knob's place tells the
// state without the colour, also when disabled. It stays a check box for the code and tests that read it.
class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace talvoro
