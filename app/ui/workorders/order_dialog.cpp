#include "ui/workorders/order_dialog.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keep_room.h"
#include "ui/widgets/styled_controls.h"
#include "ui/workorders/work_orders_logic.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    setThemedStyleSheet(label, u"color: @mutedText;"_s);
    return label;
}

QDate pickerLast(const QDate& today)
{
    return QDate(today.year() + 5, 1, 1);
}

} // namespace

OrderDialog::OrderDialog(std::optional<WorkOrder> order, QList<Part> parts, QList<Customer> customers,
                         QList<MachineEntry> machines, QSet<QString> numbersInUse, QWidget* parent)
    : AppDialog(parent), m_order(std::move(order)), m_parts(std::move(parts)), m_machines(std::move(machines)),
      m_inUse(std::move(numbersInUse))
{
    setWindowTitle(m_order ? u"İş emrini düzenle"_s : u"Yeni iş emri"_s);
    if (m_order) {
        m_customerId = m_order->customerId;
        m_partId = m_order->partId;
        m_start = m_order->start;
        if (m_order->due.isValid())
            m_due = m_order->due;
        m_ticked = m_order->machineIds;
        m_allMachines = m_order->machineIds.isEmpty();
    } else {
        m_start = Clock::now();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(dialogTitle(windowTitle(), this));

    auto* scroll = new QScrollArea(this);
    m_formScroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setFixedWidth(560);
    scroll->setWidget(body);
    scroll->setMinimumWidth(560 + 16);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    outer->addWidget(scroll, 1);

    column->addWidget(fieldLabel(u"İş emri no"_s, body));
    m_orderNo = new QLineEdit(m_order ? m_order->orderNo : QString(), body);
    m_orderNo->setMaxLength(50);
    connect(m_orderNo, &QLineEdit::textChanged, this, &OrderDialog::refresh);
    column->addWidget(m_orderNo);

    QList<SelectorItem<std::optional<qint64>>> customerItems{{std::nullopt, u"Seçilmedi"_s, {}}};
    for (const Customer& c : customers)
        customerItems.append({c.id, c.name, {}});
    m_customerCard = new SelectorCard<std::optional<qint64>>(
        u"MÜŞTERİ"_s, u"business"_s, m_customerId, customerItems,
        [this](const std::optional<qint64>& id) {
            m_customerId = id;
            refresh();
        },
        body);
    column->addWidget(m_customerCard);

    column->addWidget(fieldLabel(u"İş kodu"_s, body));
    m_part = new QLineEdit(m_partId.value_or(QString()), body);
    m_suggestions = new QStringListModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(8);
    m_part->setCompleter(m_completer);
    connect(m_part, &QLineEdit::textEdited, this, &OrderDialog::onPartEdited);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { choosePart(text.section(u"  —  "_s, 0, 0)); });
    column->addWidget(m_part);
    m_partHint = new QLabel(body);
    m_partHint->setTextFormat(Qt::PlainText);
    setThemedStyleSheet(m_partHint, u"color: @mutedText;"_s);
    // Its line stays while a code has no text to show: choosing a part moves nothing below it.
    m_partHint->setMinimumHeight(m_partHint->fontMetrics().lineSpacing());
    keepRoomWhenHidden(m_partHint);
    column->addWidget(m_partHint);

    column->addWidget(fieldLabel(u"Hedef"_s, body));
    auto* targetRow = new QHBoxLayout();
    m_target = new QLineEdit(body);
    m_target->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_target));
    m_target->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (m_order)
        m_target->setText(partFormat(m_parts, m_order->partId).format(m_order->target));
    m_unit = new QLabel(body);
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(m_unit);
    column->addLayout(targetRow);
    connect(m_target, &QLineEdit::textChanged, this, &OrderDialog::refresh);

    m_startInput = new DateTimeInput(u"Başlangıç (üretim bu andan sayılır)"_s, m_start, false, std::nullopt, {}, body);
    connect(m_startInput, &DateTimeInput::changed, this, [this](std::optional<QDateTime> value, bool valid) {
        m_start = value;
        m_startValid = valid;
        refresh();
    });
    m_startInput->keepErrorRoom(); // a start typed wrong says so on a line of its own, moving nothing
    column->addWidget(m_startInput);

    m_dueButton = new QPushButton(u"Termin seçin"_s, body);
    setThemedIcon(m_dueButton, u"event"_s, u"@text"_s, 20);
    m_dueButton->setFixedHeight(48);
    connect(m_dueButton, &QPushButton::clicked, this, &OrderDialog::pickDue);
    column->addWidget(m_dueButton);

    m_allBox = new QCheckBox(u"Bütün makinalar"_s, body);
    m_allBox->setChecked(m_allMachines);
    connect(m_allBox, &QCheckBox::toggled, this, [this](bool on) {
        m_allMachines = on;
        refresh();
    });
    column->addWidget(m_allBox);
    auto* allHint = new QLabel(u"İş kodu hangi makinada üretilirse sayılır."_s, body);
    setThemedStyleSheet(allHint, u"color: @mutedText; margin-left: 24px;"_s);
    column->addWidget(allHint);

    auto* machineScroll = new QScrollArea(body);
    machineScroll->setWidgetResizable(true);
    machineScroll->setMaximumHeight(220);
    setThemedStyleSheet(machineScroll, u"QScrollArea { border: 1px solid @border; border-radius: 8px; }"_s);
    auto* machineList = new QWidget(machineScroll);
    auto* machineColumn = new QVBoxLayout(machineList);
    machineColumn->setContentsMargins(10, 6, 10, 6);
    machineColumn->setSpacing(2);
    for (const QString& type : machineTypes(m_machines)) {
        auto* heading = new QLabel(type, machineList);
        QFont hf = heading->font();
        hf.setBold(true);
        heading->setFont(hf);
        machineColumn->addWidget(heading);
        for (const MachineEntry& m : m_machines) {
            if (m.type != type)
                continue;
            auto* check = new QCheckBox(m.text, machineList);
            check->setChecked(m_ticked.contains(m.id));
            const QString id = m.id;
            connect(check, &QCheckBox::toggled, this, [this, id](bool on) { setMachineTicked(id, on); });
            m_checks.insert(m.id, check);
            machineColumn->addWidget(check);
        }
    }
    machineScroll->setWidget(machineList);
    // Its room stays while "Bütün makinalar" is ticked: unticking it shows the list in its place and moves nothing.
    keepRoomWhenHidden(machineScroll);
    m_machineBox = machineScroll;
    column->addWidget(machineScroll);
    // As tall as its list up to those 220, never squeezed to a few rows by the form: on a low screen the form
    // scrolls instead.
    machineScroll->ensurePolished();
    machineScroll->setMinimumHeight(std::min(220, machineScroll->sizeHint().height()));

    column->addWidget(fieldLabel(u"Not"_s, body));
    m_note = new QLineEdit(m_order ? m_order->note.value_or(QString()) : QString(), body);
    m_note->setMaxLength(500);
    column->addWidget(m_note);
    column->addStretch();

    // By the buttons, not at the end of the scrolled form: a refused save is told where the user just pressed.
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    // Its line stays while no problem is told: a field made right or wrong moves neither the dialog nor its buttons.
    m_problem->setMinimumHeight(m_problem->fontMetrics().lineSpacing());
    keepRoomWhenHidden(m_problem);
    outer->addWidget(m_problem);
    outer->addLayout(dialogButtons(this, u"İptal"_s, u"Kaydet"_s, &m_cancel, &m_save));
    // Enter in a field saves (not while a problem disables it), rather than pressing the first button after it.
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &OrderDialog::save);

    if (!m_order)
        m_orderNo->setFocus();
    updateSuggestions(m_part->text());
    refresh();
    m_ready = true;

    // The whole form where the screen has room (the machine list's room included, shown or not); on a small
    // screen (1024 × 700, or a TV at 150 %) the form scrolls, so that the buttons stay on the screen.
    const int room = dialogRoomHeight(parent).value_or(760);
    scroll->setMinimumHeight(body->sizeHint().height());
    layout()->activate();
    const int whole = sizeHint().height();
    scroll->setMinimumHeight(0);
    layout()->activate(); // the window's least height follows the form's again
    resize(620, std::min(std::max(760, whole), room));
}

void OrderDialog::fitMachineList()
{
    // A form taller than the screen's room would scroll beside the list's own scroll bar, with "Not" below the
    // fold: the list gives up what the form lacks first, down to a few rows, before the form scrolls.
    auto* list = qobject_cast<QScrollArea*>(m_machineBox);
    if (!list || !isVisible())
        return;
    m_formScroll->widget()->layout()->activate();
    const int hidden = m_formScroll->widget()->sizeHint().height() - m_formScroll->viewport()->height();
    const int height = std::max(kLeastMachineList, list->height() - hidden);
    if (hidden <= 0 || height >= list->height())
        return;
    list->setMinimumHeight(height);
    list->setMaximumHeight(height);
    showFirstMachine();
}

void OrderDialog::showFirstMachine()
{
    // The list opens on the order's first machine, with the line above it (its unit's heading), and those after it
    // below: at the list's top none of them may be in view.
    QCheckBox* first = nullptr;
    for (QCheckBox* check : std::as_const(m_checks))
        if (check->isChecked() && (!first || check->y() < first->y()))
            first = check;
    if (auto* list = qobject_cast<QScrollArea*>(m_machineBox); list && first)
        list->verticalScrollBar()->setValue(first->y() - first->height());
}

void OrderDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    runDeferredOnce(this, "talvoroFitMachineList", [this] { fitMachineList(); });
    if (m_machinesShown)
        return;
    m_machinesShown = true;
    showFirstMachine();
}

std::optional<QString> OrderDialog::problem() const
{
    OrderInput input;
    input.orderNo = m_orderNo->text();
    input.numbersInUse = m_inUse;
    input.partId = m_partId;
    input.targetText = m_target->text();
    input.hasStart = m_start.has_value() && m_startValid;
    input.hasDue = m_due.has_value();
    input.allMachines = m_allMachines;
    input.anyMachine = !m_ticked.isEmpty();
    return orderProblem(input);
}

QDate OrderDialog::pickerStart(std::optional<QDate> due, const QDate& today)
{
    const QDate first(2020, 1, 1);
    const QDate last = pickerLast(today);
    return std::clamp(due.value_or(today), first, last);
}

void OrderDialog::pickDue()
{
    const QDate today = Clock::today();
    auto* picker = new DatePickerDialog(pickerStart(m_due, today), QDate(2020, 1, 1), pickerLast(today), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    connect(picker, &QDialog::accepted, this, [this, picker] { setDue(picker->date()); });
    picker->open();
}

void OrderDialog::setDue(std::optional<QDate> due)
{
    m_due = due;
    refresh();
}

void OrderDialog::choosePart(const QString& partId)
{
    m_part->setText(partId);
    onPartEdited(partId);
}

void OrderDialog::setMachineTicked(const QString& machineId, bool ticked)
{
    if (ticked && !m_ticked.contains(machineId))
        m_ticked.append(machineId);
    if (!ticked)
        m_ticked.removeAll(machineId);
    if (QCheckBox* box = m_checks.value(machineId); box && box->isChecked() != ticked)
        box->setChecked(ticked);
    refresh();
}

void OrderDialog::onPartEdited(const QString& text)
{
    m_partId = exactPart(m_parts, text);
    updateSuggestions(text);
    refresh();
}

void OrderDialog::updateSuggestions(const QString& text)
{
    QStringList entries;
    for (const Part& p : partSuggestions(m_parts, text))
        entries.append(p.text.isEmpty() ? p.partId : p.partId + u"  —  "_s + p.text);
    m_suggestions->setStringList(entries);
}

void OrderDialog::refresh()
{
    if (!m_partId) {
        m_partHint->setText(u"Yazıp listeden seçin."_s);
        m_partHint->setVisible(true);
    } else {
        QString text;
        bool known = false;
        for (const Part& p : m_parts) {
            if (p.partId == *m_partId) {
                text = p.text;
                known = true;
                break;
            }
        }
        m_partHint->setText(text);
        m_partHint->setVisible(known);
    }
    m_unit->setText(partFormat(m_parts, m_partId).unit());
    m_customerCard->setValue(m_customerId);
    m_dueButton->setText(m_due ? u"Termin: "_s + formatDmy(*m_due) : u"Termin seçin"_s);
    // In the room kept for it since the opening, given way there already on a low screen.
    m_machineBox->setVisible(!m_allMachines);
    const std::optional<QString> p = problem();
    m_edited = m_edited || m_ready;
    const std::optional<QString> shown = p ? p : writeFailed();
    setThemedStyleSheet(m_problem, m_edited || shown != p ? u"color: @error;"_s : u"color: @mutedText;"_s);
    m_problem->setText(shown.value_or(QString()));
    m_problem->setVisible(shown.has_value());
    m_save->setEnabled(!p && !busy());
    m_cancel->setEnabled(!busy());
}

void OrderDialog::save()
{
    if (busy() || problem())
        return;
    WorkOrder order;
    if (m_order)
        order.id = m_order->id;
    order.orderNo = m_orderNo->text().trimmed();
    order.customerId = m_customerId;
    order.partId = *m_partId;
    order.target = *parsePositiveDecimal(m_target->text());
    order.start = *m_start;
    order.due = *m_due;
    order.status = OrderStatus::Open;
    const QString note = m_note->text().trimmed();
    if (!note.isEmpty())
        order.note = note;
    if (!m_allMachines)
        order.machineIds = m_ticked;
    m_result = order; // read by the opener only once accepted
    if (m_writer)
        writeThenAccept(m_writer(order), u"İş emri kaydedilemedi"_s);
    else
        accept();
}

} // namespace talvoro
