#pragma once

#include "data/personel_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"
#include "ui/ui_task.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace talvoro {

class ElidedLabel;
class HoverPanel;

// Small views shared by the tabs and dialogs of the personnel page.

// A filled circle in the primary colour with the person's initials in white.
class Initials : public QWidget {
    Q_OBJECT
public:
    Initials(QString name, int diameter, QWidget* parent = nullptr);
    QString text() const;
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_diameter;
};

// The titled panel of the tabs: a title row 40 high with optional tools at its right, a divider and the body.
class PersonelPanel : public QWidget {
    Q_OBJECT
public:
    PersonelPanel(QString title, QWidget* body, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    // Tools shown at the right end of the title row, left to right.
    QHBoxLayout* tools() const { return m_tools; }
    // The height of the fields, switches and text buttons among the tools: they stand on one line.
    static constexpr int kToolHeight = 30;

private:
    HoverPanel* m_panel;
    ElidedLabel* m_title;
    QHBoxLayout* m_tools;
};

// Asks with "İptal" and "Sil" (in the error colour); true only for "Sil".
QCoro::Task<bool> confirmDelete(QWidget* parent, QString title, QString message);

// Awaits a change of the tabs and tells its failure (writeAndTell): an overlap with another row as the conflict
// notice, anything else after the prefix. Then the page reloads, whether the change went through or not.
UiTask runChange(PageContext context, QString prefix, QCoro::Task<void> action, std::function<UiTask()> reload);

// Awaits a change written by a dialog (writeThenAccept): an overlap with another row fails as the conflict notice
// runChange shows, so the dialog shows that text as it is.
QCoro::Task<void> conflictRefused(QCoro::Task<void> change);

// What the user is told when a change was stored but the fill of the plans' shifts after it failed.
QString unfilledText(const PlanFillFailed& failure);
// Awaits a change that runs the fill after it. A failure of only that fill is told to the sink and the change counts
// as done: it is stored, and trying it again would write it a second time or be refused.
QCoro::Task<void> fillFailureTold(QCoro::Task<void> change, MessageSink* sink);

// "Çalışmayı sil": reads how many rows the plan wrote and asks; false when the read fails (with a notice) or the
// parent is gone.
QCoro::Task<bool> confirmPlanDelete(PageContext context, QWidget* parent, PersonelPlan plan);

// A compact row of exclusive text buttons, exactly one chosen, without a check mark.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    SegmentedChoice(const QStringList& labels, int current, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    QList<QPushButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void chosen(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QList<QPushButton*> m_buttons;
    int m_current = 0;
};

// The panel's own surface shows through the scroll area and its content.
void clearBackground(QScrollArea* scroll);

// A filled button in the primary colour.
QPushButton* filledButton(const QString& text, QWidget* parent);

// The closing buttons of a dialog, at the right. Enter in a field presses `ok` (nothing while it is disabled),
// never `cancel` or a quick pick after the field.
QHBoxLayout* dialogButtonRow(QPushButton* cancel, QPushButton* ok);

} // namespace talvoro
