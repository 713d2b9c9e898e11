#pragma once

#include "ui/widgets/hover_panel.h"

#include <QString>

class QLabel;

namespace talvoro {

// The titled panel of list pages: a header row 40 high with the title (15 pt, bold, cut with an ellipsis) and
// an optional action at its right, a thin divider, and the content filling the rest.
class TitledPanel : public HoverPanel {
    Q_OBJECT
public:
    TitledPanel(const QString& title, QWidget* content, QWidget* action = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_titleText; }
    QWidget* content() const { return m_content; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elide();

    QString m_titleText;
    QLabel* m_title = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace talvoro
