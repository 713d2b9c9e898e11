/*
 * Lets the user pick a day, a machine and a part, lists the matching log records and gives them a
 * new part code after a confirmation. The public methods hand private coroutines to the page
 * context; these change the members, and redraw() then paints the whole tab from them. A choice
 * works downwards: a new day or machine drops the chosen part and its records, and a chosen part
 * loads its records. fixTask() writes with the ids of the listed records and then reloads, so the
 * lists show what the database holds.
 */
#include "ui/settings/data_fix_tab.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/errors.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_logic.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// Builds the widgets first, paints them once with empty data, then starts loading. The day starts
// as today, while machine and part start unset.
DataFixTab::DataFixTab(PageContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_day(Clock::today())
{
    setObjectName(u"DataFixTab"_s);
    const AppColors c = AppColors::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(12);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    // The card starts without items; redraw() fills it from m_machines once initTask() has read
    // them.
    m_machineCard = new SelectorCard<QString>(
        u"MAKİNA"_s, u"precision_manufacturing"_s, QString(), {}, [this](const QString& id) { chooseMachine(id); },
        this);
    m_machineCard->setFixedWidth(260);
    // Every control of the row is as high as the machine's card, on one centre line.
    const int rowHeight = m_machineCard->sizeHint().height();
    auto* back = new QToolButton(this);
    back->setToolTip(u"Önceki gün"_s);
    back->setFixedSize(40, rowHeight);
    connect(back, &QToolButton::clicked, this, [this] { setDate(m_day.addDays(-1)); });
    m_dayButton = new QPushButton(QString(), this);
    m_dayButton->setFixedHeight(rowHeight);
    connect(m_dayButton, &QPushButton::clicked, this, &DataFixTab::pickDate);
    auto* forward = new QToolButton(this);
    forward->setToolTip(u"Sonraki gün"_s);
    forward->setFixedSize(40, rowHeight);
    connect(forward, &QToolButton::clicked, this, [this] { setDate(m_day.addDays(1)); });
    styleStepButtons(back, forward);
    styleDateButton(m_dayButton);
    controls->addWidget(back);
    controls->addWidget(m_dayButton);
    controls->addWidget(forward);
    controls->addWidget(m_machineCard);
    controls->addStretch(1);
    // The field with its label above and its note below, together as high as the row: a dense field between two
    // lines of small text.
    auto* codeField = new QWidget(this);
    codeField->setFixedHeight(rowHeight);
    auto* codeBox = new QVBoxLayout(codeField);
    codeBox->setContentsMargins(0, 0, 0, 0);
    codeBox->setSpacing(0);
    constexpr int kSmallLine = 16;
    auto* codeLabel = new QLabel(u"Yeni parça kodu"_s, codeField);
    codeLabel->setFixedHeight(kSmallLine);
    setThemedStyleSheet(codeLabel, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    m_code = new QLineEdit(codeField);
    m_code->setObjectName(u"newCode"_s);
    m_code->setFixedWidth(200);
    // What the label and the note leave of the row: a row of 66 px gives 66 - 2 * 16 = 34 px for
    // the field.
    m_code->setFixedHeight(rowHeight - 2 * kSmallLine);
    m_code->setMaxLength(9);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    // The input hint only steers on-screen keyboards, so the validator is what keeps letters out.
    // It accepts an empty text too, so the field can be emptied; the wanted length is checked
    // later, in fixTask().
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9]*$"_s), m_code));
    codeLabel->setBuddy(m_code);
    m_digitsNote = new QLabel(codeField);
    m_digitsNote->setFixedHeight(kSmallLine);
    setThemedStyleSheet(m_digitsNote, u"font-size: 12px; color: @mutedText;"_s);
    codeBox->addWidget(codeLabel);
    codeBox->addWidget(m_code);
    codeBox->addWidget(m_digitsNote);
    controls->addWidget(codeField);
    m_fix = new QPushButton(u"Parça Kodu Düzelt"_s, this);
    m_fix->setObjectName(u"fix"_s);
    m_fix->setFixedHeight(rowHeight);
    setThemedStyleSheet(
        m_fix,
        u"QPushButton { background: @primary; color: @onPrimary; border: none; border-radius: 8px; padding: 0 16px; }"
        "QPushButton:disabled { background: @mutedText/25; color: @mutedText; }"_s);
    // The returned task may be dropped: a QCoro task keeps running without its handle.
    connect(m_fix, &QPushButton::clicked, this, [this] { fix(); });
    controls->addWidget(m_fix);
    page->addLayout(controls);

    m_messageLine = new QLabel(this);
    m_messageLine->setObjectName(u"message"_s);
    m_messageLine->setWordWrap(true);
    setThemedStyleSheet(m_messageLine, u"color: @primary; font-weight: 600;"_s);
    page->addWidget(m_messageLine);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    // scrollingList() sets m_partRows and m_partBody here, as it does below with the record pair.
    // redraw() uses all four, so both panels must exist before its first call.
    panels->addWidget(new SettingsPanel(u"Gün içinde kullanılan parçalar"_s,
                                        scrollingList(m_partRows, m_partBody, this), nullptr, this),
                      1);
    m_chip = new QLabel(this);
    setThemedStyleSheet(
        m_chip,
        u"QLabel { background: @primary/15; color: @primary; border-radius: 10px; padding: 2px 10px; font-size: 12px; "
        "font-weight: 600; }"_s);
    panels->addWidget(
        new SettingsPanel(u"Değişecek kayıtlar"_s, scrollingList(m_recordRows, m_recordBody, this), m_chip, this), 1);
    page->addLayout(panels, 1);
    redraw();
    init();
}

QString DataFixTab::dayText() const
{
    return dayWithName(m_day);
}

QString DataFixTab::partsNote() const
{
    return m_machine ? QString() : u"Tarih ve makina seçin."_s;
}

// Tells two empty states apart: a part is chosen but has no records, or no part is chosen yet.
QString DataFixTab::recordsNote() const
{
    if (!m_records.isEmpty())
        return {};
    return m_part ? u"Bu parçanın o gün kaydı yok."_s : u"Değişecek kayıtlar için soldan bir parça seçin."_s;
}

QCoro::Task<void> DataFixTab::init()
{
    return m_context.run(this, {}, initTask());
}

// The day arrives by reference but setDateTask() takes it by value, because a coroutine can
// outlive the caller's variable. The machine and part tasks copy their ids for the same reason.
QCoro::Task<void> DataFixTab::setDate(const QDate& day)
{
    return m_context.run(this, {}, setDateTask(day), &m_loads);
}

QCoro::Task<void> DataFixTab::chooseMachine(const QString& machineId)
{
    return m_context.run(this, {}, machineTask(machineId), &m_loads);
}

QCoro::Task<void> DataFixTab::choosePart(const QString& partId)
{
    return m_context.run(this, {}, partTask(partId), &m_loads);
}

QCoro::Task<void> DataFixTab::fix()
{
    return m_context.run(this, {}, fixTask());
}

// Redraws between the two queries, so the machines can be picked before the code length is known.
// Without a stored length m_digits keeps its initial 7.
UiTask DataFixTab::initTask()
{
    DataFixRepository repo = m_context.repository<DataFixRepository>();
    m_machines = co_await repo.machines();
    redraw();
    const std::optional<int> length = co_await repo.partIdLength();
    if (length)
        m_digits = *length;
    redraw();
}

UiTask DataFixTab::setDateTask(QDate day)
{
    m_day = day;
    co_await loadParts();
}

UiTask DataFixTab::machineTask(QString machineId)
{
    m_machine = machineId;
    co_await loadParts();
}

UiTask DataFixTab::partTask(QString partId)
{
    m_part = partId;
    co_await loadLogs();
}

// Drops part and records before anything is awaited, so an old choice is not paired with a new day
// or machine. The message is left alone, which lets the success text of fixTask() survive its
// reload.
UiTask DataFixTab::loadParts()
{
    m_part.reset();
    m_records.clear();
    if (!m_machine) {
        m_parts.clear();
    } else {
        redraw();
        DataFixRepository repo = m_context.repository<DataFixRepository>();
        // Local copies fix the arguments of the query, even if another day or machine is chosen
        // while it runs.
        const QDate day = m_day;
        const QString machine = *m_machine;
        m_parts = co_await repo.partsOfDay(day, machine);
    }
    redraw();
}

// Needs m_part set beforehand. Without a complete target it leaves m_records as they are and just
// repaints.
UiTask DataFixTab::loadLogs()
{
    if (const std::optional<FixTarget> t = target()) {
        DataFixRepository repo = m_context.repository<DataFixRepository>();
        const FixTarget of = *t;
        m_records = co_await repo.records(of);
    }
    redraw();
}

std::optional<FixTarget> DataFixTab::target() const
{
    if (!m_machine || !m_part)
        return std::nullopt;
    return FixTarget{m_day, *m_machine, *m_part};
}

// Falls back to the bare id when the list has no entry for it, and to an empty text when no
// machine is chosen.
QString DataFixTab::machineText() const
{
    for (const auto& [id, text] : m_machines)
        if (m_machine && id == *m_machine)
            return text;
    return m_machine.value_or(QString());
}

// The latest day offered is the date 24 hours from now: at 10:00 on 5 March that is 6 March.
// Cancelling changes nothing.
void DataFixTab::pickDate()
{
    DatePickerDialog picker(m_day, QDate(2020, 1, 1), Clock::now().addSecs(24 * 3600).date(), this);
    if (picker.exec() == QDialog::Accepted && picker.date().isValid())
        setDate(picker.date());
}

// Checks, asks, writes, then reloads. The first test repeats the conditions of the button because
// fix() is public and can be called without it.
UiTask DataFixTab::fixTask()
{
    const std::optional<FixTarget> t = target();
    if (!t || m_records.isEmpty() || m_busy)
        co_return;
    // A code that fails the check against m_digits ends here with its error shown; the typed text
    // stays in the field.
    const NewPartCode code = checkNewPartCode(m_code->text(), m_digits);
    if (!code.code) {
        m_message = code.error;
        redraw();
        co_return;
    }
    // Target, code, count and ids are all taken before the question is asked, so the write uses
    // exactly what the user confirmed, whatever the members hold by then. With three listed
    // records the question says 3 and three ids are sent.
    const FixTarget of = *t;
    const QString newCode = QString::number(*code.code);
    const int count = int(m_records.size());
    QList<qint64> ids;
    ids.reserve(m_records.size());
    for (const DayRecord& record : std::as_const(m_records))
        ids << record.id;
    const QString text = formatDmy(of.day) + u" ("_s + dayName(of.day) + u") günü, "_s + machineText()
        + u" makinasından gelen, eski parça kodu: "_s + of.oldPartId + u", yeni parça kodu: "_s + newCode
        + u" olarak; toplam "_s + QString::number(count) + u" adet kayıtta değiştirilecektir. Onaylıyor musunuz?"_s;
    const bool confirmed = co_await confirmRisky(this, u"Parça kodu düzeltme"_s, text, u"Onayla"_s);
    if (!confirmed)
        co_return;
    // Set only after the confirmation, so a refusal has nothing to reset.
    m_busy = true;
    redraw();
    DataFixRepository repo = m_context.repository<DataFixRepository>();
    const QString failed = u"Güncelleme yapılamadı"_s;
    // The outcome is kept in variables because C++ forbids co_await inside a catch block; the
    // reloads have to wait until after it.
    QString error;
    bool changedMeanwhile = false;
    try {
        // Told in the shell's notice when the tab went meanwhile (its page closed as the connection dropped).
        QCoro::Task<void> fixing = writeOrTell(repo.fix(of, newCode, ids), failed, this, &m_context.messages());
        co_await fixing;
    } catch (const AppError& e) {
        // Records that changed since they were listed keep their own message and cause a reload;
        // other failures get the general failure text.
        changedMeanwhile = e.message() == kRecordsChanged;
        error = changedMeanwhile ? e.message() : writeFailureText(e, failed);
    } catch (const std::exception& e) {
        error = writeFailureText(e, failed);
    }
    if (error.isEmpty()) {
        m_code->clear();
        // Set before loadParts(), whose redraw already shows it. On failure the typed code is kept
        // for another try.
        m_message = u"Kayıtlar güncellendi."_s;
        co_await loadParts();
    } else {
        m_message = error;
        // Fetches the records as they are now, so that the next try sends their current ids.
        if (changedMeanwhile)
            co_await loadLogs();
    }
    // Cleared after the reloads, so the button stays disabled while they repaint the tab.
    m_busy = false;
    redraw();
}

// Paints everything from the members and rebuilds both lists from nothing, so row widgets must not
// be kept across a call. Code that changes the members has to call it afterwards.
void DataFixTab::redraw()
{
    m_dayButton->setText(dayText());
    QList<SelectorItem<QString>> items;
    for (const auto& [id, text] : std::as_const(m_machines))
        items.append({id, text, {}});
    m_machineCard->setItems(items);
    m_machineCard->setValue(m_machine.value_or(QString()));
    m_digitsNote->setText(u"%1 hane"_s.arg(m_digits));
    m_fix->setEnabled(!m_busy && m_part.has_value() && !m_records.isEmpty());
    m_messageLine->setText(m_message);
    m_messageLine->setVisible(!m_message.isEmpty());

    clearRows(m_partRows);
    if (!m_machine) {
        m_partRows->addWidget(centredNote(u"Tarih ve makina seçin."_s, m_partBody));
    } else {
        for (const DayPart& part : std::as_const(m_parts)) {
            // The row's handler captures its own copy of the id, since m_parts is replaced by the
            // next load.
            const QString id = part.partId;
            // An unset m_part equals no id, so no row is highlighted then.
            const bool chosen = m_part == id;
            auto* row = new TapRow([this, id] { choosePart(id); }, m_partBody);
            row->setObjectName(u"part:"_s + id);
            row->setCursor(Qt::PointingHandCursor);
            row->setProperty("listRow", true);
            // The selector limits the background to the row itself; a bare rule would pass on to
            // the labels inside it.
            setThemedStyleSheet(row,
                                u"*[listRow=\"true\"] { border-radius: 8px; background: %1; }"_s.arg(
                                    chosen ? u"@primary/15"_s : u"transparent"_s));
            auto* layout = new QVBoxLayout(row);
            layout->setContentsMargins(10, 5, 10, 5);
            layout->setSpacing(0);
            auto* code = new QLabel(id, row);
            setThemedStyleSheet(code, u"font-weight: 600; color: @text;"_s);
            auto* text = new QLabel(part.text.value_or(QString()), row);
            setThemedStyleSheet(text, u"font-size: 12px; color: @mutedText;"_s);
            layout->addWidget(code);
            layout->addWidget(text);
            m_partRows->addWidget(row);
        }
    }
    // Added again after the rows on each redraw; it takes the spare height and keeps a short list
    // at the top.
    m_partRows->addStretch(1);

    clearRows(m_recordRows);
    // An empty panel says what fills it.
    if (const QString note = recordsNote(); !note.isEmpty())
        m_recordRows->addWidget(centredNote(note, m_recordBody));
    for (const DayRecord& record : std::as_const(m_records)) {
        auto* row = new QWidget(m_recordBody);
        row->setFixedHeight(34);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 0, 10, 0);
        auto* time = new QLabel(record.timeId, row);
        setThemedStyleSheet(time, u"color: @text;"_s);
        auto* part = new QLabel(record.partId, row);
        setThemedStyleSheet(part, u"color: @mutedText;"_s);
        layout->addWidget(time, 1);
        layout->addWidget(part);
        m_recordRows->addWidget(row);
    }
    m_recordRows->addStretch(1);
    m_chip->setText(u"%1 kayıt"_s.arg(m_records.size()));
    m_chip->setVisible(!m_records.isEmpty());
}

} // namespace talvoro
