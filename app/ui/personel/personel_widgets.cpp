/*
 * Supplies the small widgets of the personnel views and the coroutines that wrap their writes and
 * delete questions. The wrappers nest: conflictRefused turns an overlap into a refusal with
 * readable text, runChange passes that on to be told and then reloads, and fillFailureTold turns a
 * failed follow-up step into a notice. Each wrapper handles only its own kind of exception and
 * lets others through. The widgets take their colours from the current theme, either while
 * painting or through style sheets.
 */
#include "ui/personel/personel_widgets.h"

#include "core/friendly_error.h"
#include "ui/personel/personel_logic.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/styled_controls.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

Initials::Initials(QString name, int diameter, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

QString Initials::text() const
{
    return personel::initials(m_name);
}

// The colour is looked up at every paint, so a repaint is enough to follow a theme change.
void Initials::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::of(this).primary);
    p.drawEllipse(rect());
    QFont f = font();
    f.setBold(true);
    // The letters take 38 percent of the diameter, cut to whole pixels: 32 gives 12. The lower
    // bound matters for tiny circles, since 2 would give 0 and Qt accepts only pixel sizes above
    // zero.
    f.setPixelSize(std::max(1, int(m_diameter * 0.38)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
}

PersonelPanel::PersonelPanel(QString title, QWidget* body, QWidget* parent) : QWidget(parent)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, kPanelBodyFoot);
    column->setSpacing(0);
    auto* head = new QWidget;
    head->setFixedHeight(40);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(8);
    // A title with a long machine name ends in an ellipsis, whole as its tooltip, beside the panel's buttons.
    m_title = new ElidedLabel(title);
    m_title->setObjectName(u"panelTitle"_s);
    QFont f = m_title->font();
    f.setBold(true);
    f.setPixelSize(15);
    m_title->setFont(f);
    // The stretch gives the title all the width the tools leave, which also keeps the tools at the
    // right end. m_tools starts empty and is filled by callers through tools().
    row->addWidget(m_title, 1);
    m_tools = new QHBoxLayout;
    m_tools->setSpacing(8);
    row->addLayout(m_tools);
    column->addWidget(head);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, u"color: @border;"_s);
    column->addWidget(divider);
    // A scrolled body shows the panel's own colour, not the scroll area's grey or the page's darker ground.
    if (auto* scroll = qobject_cast<QScrollArea*>(body))
        clearBackground(scroll);
    column->addWidget(body, 1);
    m_panel = new HoverPanel(inner, {}, 14);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
}

void PersonelPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString PersonelPanel::title() const
{
    return m_title->text();
}

// The panel's own surface shows through the scroll area and its content. The content's sheet names it alone: one
// without a selector would reach every tooltip shown inside it.
void clearBackground(QScrollArea* scroll)
{
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea turns on background filling for its content in setWidget, so this has to come
    // after that call. Without content, only the area and its viewport are changed.
    if (QWidget* content = scroll->widget()) {
        content->setAutoFillBackground(false);
        // The sheet below selects by object name, so an unnamed content gets one and an existing
        // name is kept. Renaming the content later would detach it from the rule.
        if (content->objectName().isEmpty())
            content->setObjectName(u"scrollContent"_s);
        content->setStyleSheet(u"#%1 { background: transparent; }"_s.arg(content->objectName()));
    }
}

QPushButton* filledButton(const QString& text, QWidget* parent)
{
    // The program's one filled look, as high as the flat button beside it.
    auto* button = new QPushButton(text, parent);
    styleFilledButton(button);
    return button;
}

// The row comes without a parent, so the caller has to add it to the dialog's layout.
QHBoxLayout* dialogButtonRow(QPushButton* cancel, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    cancel->setFlat(true);
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

QCoro::Task<bool> confirmDelete(QWidget* parent, QString title, QString message)
{
    return askConfirm(parent, std::move(title), std::move(message), u"Sil"_s, true, u"İptal"_s);
}

// Takes the task by value, so it lives in this coroutine until the await ends. An
// AssignmentConflict leaves as WriteRefused with the existing row described in its text; a success
// or another exception passes through unchanged.
QCoro::Task<void> conflictRefused(QCoro::Task<void> change)
{
    std::optional<QString> refused;
    try {
        co_await change;
    } catch (const AssignmentConflict& conflict) {
        refused =
            u"Aynı personel aynı makinada bu aralıkta zaten atanmış: "_s + personel::conflictText(conflict.existing());
    }
    if (refused)
        throw WriteRefused(*refused);
}

QString unfilledText(const PlanFillFailed& failure)
{
    return u"Değişiklik kaydedildi. Vardiya kayıtları şimdi yazılamadı; bir sonraki plan işleminde yazılacak. "
           "Neden: "_s
        + friendlyError(failure.cause());
}

// Ends normally after a PlanFillFailed, so the caller goes on as after a success. Any other
// exception reaches the caller and the sink hears nothing. The sink is a plain pointer and must
// stay alive until the change has ended.
QCoro::Task<void> fillFailureTold(QCoro::Task<void> change, MessageSink* sink)
{
    std::optional<QString> told;
    try {
        co_await change;
    } catch (const PlanFillFailed& e) {
        told = unfilledText(e);
    }
    if (told)
        sink->showMessage(*told);
}

UiTask runChange(PageContext context, QString prefix, QCoro::Task<void> action, std::function<UiTask()> reload)
{
    // conflictRefused sits inside, so an overlap is already a WriteRefused when writeAndTell
    // receives it. The page context is a parameter held by this coroutine, as is the reload
    // function, so both last across the awaits.
    QCoro::Task<bool> changing = writeAndTell(conflictRefused(std::move(action)), prefix, &context.messages());
    // The result is dropped on purpose: the reload follows a refused write too, so the lists show
    // what is stored now.
    co_await changing;
    co_await reload();
}

QCoro::Task<bool> confirmPlanDelete(PageContext context, QWidget* parent, PersonelPlan plan)
{
    // The parent can be destroyed while the rows are read. The guarded pointer turns null then, so
    // after the await only view may be used, not parent.
    QPointer<QWidget> view(parent);
    PersonelRepository repo = context.repository<PersonelRepository>();
    std::optional<PlanRowsInfo> info;
    std::optional<QString> failure;
    try {
        info = co_await repo.planRows(plan.id);
    } catch (const std::exception& e) {
        failure = u"Çalışma kayıtları okunamadı: "_s + friendlyError(e);
    }
    if (failure) {
        // The notice is skipped when the view is gone, but the answer is false in both cases, so a
        // plan whose rows could not be read is not confirmed for deletion.
        if (view)
            context.showMessage(*failure);
        co_return false;
    }
    if (!view)
        co_return false;
    // Reaching this line means the read succeeded, so info holds a value.
    const QString message = plan.name + u" → "_s + plan.machineText + u"\n"_s + personel::dateTimeText(plan.start)
        + u" tarihinden beri  •  "_s + plan.shiftName + u"\n\n"_s + personel::planRowsText(*info);
    const bool yes = co_await confirmDelete(view, u"Çalışmayı sil"_s, message);
    co_return yes;
}

SegmentedChoice::SegmentedChoice(const QStringList& labels, int current, QWidget* parent)
    : QWidget(parent), m_current(current)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A switch between views, not a row of actions: its segments are checked in one exclusive group, so that the
    // chosen one reads as chosen (to assistive tools too) and no segment passes for a dialog's action.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QPushButton(labels[i], this);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(30);
        b->setCheckable(true);
        b->setChecked(i == m_current);
        group->addButton(b, i);
        // clicked comes from a click and not from setChecked, so setCurrent called by other code
        // does not emit chosen. A click on the segment already chosen does emit it again, although
        // setCurrent then returns early.
        connect(b, &QPushButton::clicked, this, [this, i] {
            setCurrent(i);
            Q_EMIT chosen(i);
        });
        layout->addWidget(b, 1);
        m_buttons.append(b);
    }
    restyle();
}

void SegmentedChoice::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    // After a click the button is checked already and this changes nothing; it matters when code
    // sets the index. The exclusive group unchecks the former segment.
    if (index >= 0 && index < m_buttons.size())
        m_buttons[index]->setChecked(true);
    restyle();
}

void SegmentedChoice::restyle()
{
    const AppColors c = AppColors::of(this);
    // The tint is partly transparent, so its name below is written as HexArgb; the default format
    // would drop the alpha and give the full primary colour.
    const QColor chosen = AppColors::withOpacity(c.primary, 0.18);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool first = i == 0;
        const bool last = i == m_buttons.size() - 1;
        // Only the outer corners are rounded. Three segments get left and right radii of 8 and 0,
        // 0 and 0, then 0 and 8; a single segment gets 8 on both sides.
        const QString radius = u"border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                               "border-top-right-radius: %2px; border-bottom-right-radius: %2px;"_s.arg(first ? 8 : 0)
                                   .arg(last ? 8 : 0);
        // Segments after the first have no left border, so neighbours share one line instead of
        // showing two.
        m_buttons[i]->setStyleSheet(
            u"QPushButton { padding: 4px 10px; border: 1px solid %1; %2 %3 background: %4; color: %5; "
            "font-weight: %6; }"_s.arg(c.border.name(), first ? QString() : u"border-left: none;"_s, radius,
                                       i == m_current ? chosen.name(QColor::HexArgb) : u"transparent"_s,
                                       i == m_current ? c.primary.name() : c.text.name(),
                                       i == m_current ? u"600"_s : u"400"_s));
    }
}

// The sheets hold fixed colour values, so they are written anew when the palette changes.
void SegmentedChoice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace talvoro
