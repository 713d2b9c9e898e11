/*
 * Joins a text field, a calendar dialog, a time dialog and quick-pick buttons into one date and
 * time entry. Typing is parsed on each edit, while picks and the clear button go through
 * setFromInside(); both routes report through changed(value, valid). Neither stores into m_value:
 * that is set by the constructor and setValue(), so the owner has to hand a reported value back
 * for it to follow the field. setValue() itself sends no signal.
 */
#include "ui/widgets/date_time_input.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "ui/app_dialog.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString& exampleError()
{
    static const QString text = u"Örnek: 07:30, dün 17:30, 24.11 07:30"_s;
    return text;
}

const QString& requiredError()
{
    static const QString text = u"Tarih ve saat girilmeli."_s;
    return text;
}

// What a text means: none for a blank text, the parsed time otherwise (none again when it does not parse).
std::optional<QDateTime> meaningOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The current time goes along because an entry such as "dün 17:30" only has a meaning relative
    // to today.
    return parseDateTimeInput(text, Clock::now());
}

QLocale turkish()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

} // namespace

// Needs `first` no later than `last`: std::clamp has no defined result for a reversed range.
DatePickerDialog::DatePickerDialog(QDate start, QDate first, QDate last, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"DatePicker"_s);
    returnFocusOnClose(this);
    setWindowTitle(u"Tarih seçin"_s);
    setLocale(turkish());
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setLocale(turkish());
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    // A starting day outside the range opens on the nearest end of it.
    m_calendar->setSelectedDate(std::clamp(start, first, last));
    layout->addWidget(m_calendar);
    // The month bar in the colour set, with the program's own arrows.
    if (auto* bar = m_calendar->findChild<QWidget*>(u"qt_calendar_navigationbar"_s))
        setThemedStyleSheet(bar,
                            u"QWidget#qt_calendar_navigationbar { background: @surface; border-radius: 6px; }"
                            "QToolButton { color: @text; background: transparent; border: none; font-weight: 600;"
                            " padding: 4px 8px; }"
                            "QToolButton:hover { background: @primary/14; border-radius: 6px; }"_s);
    // These are the names Qt gives the calendar's inner widgets. A lookup that finds nothing is
    // skipped, and that part keeps Qt's own look.
    if (auto* prev = m_calendar->findChild<QToolButton*>(u"qt_calendar_prevmonth"_s))
        setThemedIcon(prev, u"chevron_left"_s, u"@text"_s, 20);
    if (auto* next = m_calendar->findChild<QToolButton*>(u"qt_calendar_nextmonth"_s))
        setThemedIcon(next, u"chevron_right"_s, u"@text"_s, 20);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it confirms at once, without the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QDate DatePickerDialog::date() const
{
    return m_calendar->selectedDate();
}

TimePickerDialog::TimePickerDialog(QTime start, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TimePicker"_s);
    returnFocusOnClose(this);
    setWindowTitle(u"Saat seçin"_s);
    setLocale(turkish());
    auto* layout = new QVBoxLayout(this);
    m_edit = new QTimeEdit(this);
    m_edit->setLocale(turkish());
    m_edit->setDisplayFormat(u"HH:mm"_s); // always the 24-hour clock
    // Only hour and minute are taken over, so a start of 07:30:45 does not carry seconds the field
    // never shows.
    m_edit->setTime(QTime(start.hour(), start.minute()));
    m_edit->setAlignment(Qt::AlignCenter);
    // Typed, or stepped with the arrow keys and the wheel: the framed spin arrows do not fit the field's look.
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    QFont f = m_edit->font();
    f.setPixelSize(28);
    m_edit->setFont(f);
    m_edit->setMinimumWidth(220);
    m_edit->setMinimumHeight(56);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The child widgets have to exist before the calls at the end: restyle() touches both labels, the
// editor and its actions, setQuickPicks() fills the pick row, and refreshButtons() reads the text.
DateTimeInput::DateTimeInput(QString label, std::optional<QDateTime> value, bool allowEmpty,
                             std::optional<QString> hint, QList<QuickPick> quickPicks, QWidget* parent)
    : QWidget(parent), m_labelText(std::move(label)), m_value(std::move(value)), m_allowEmpty(allowEmpty)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_label = new QLabel(m_labelText, this);
    m_label->setVisible(!m_labelText.isEmpty());
    layout->addWidget(m_label);

    m_edit = new QLineEdit(displayText(m_value), this);
    m_edit->setObjectName(u"DateTimeInputEditor"_s);
    if (hint)
        m_edit->setPlaceholderText(*hint);
    m_edit->setMinimumHeight(36);
    m_edit->setAccessibleName(m_labelText);
    // Inside the field, at its right end: "Temizle" then "Takvimden seç".
    m_calendar = new QAction(this);
    m_calendar->setToolTip(u"Takvimden seç"_s);
    m_calendar->setText(u"Takvimden seç"_s);
    m_clear = new QAction(this);
    m_clear->setToolTip(u"Temizle"_s);
    m_clear->setText(u"Temizle"_s);
    // Trailing actions stand from the right edge inwards: the calendar last in the field, the clear button before it.
    m_edit->addAction(m_calendar, QLineEdit::TrailingPosition);
    m_edit->addAction(m_clear, QLineEdit::TrailingPosition);
    connect(m_clear, &QAction::triggered, this, [this] { setFromInside(std::nullopt); });
    connect(m_calendar, &QAction::triggered, this, &DateTimeInput::openPickers);
    // textEdited comes from the user's typing only. With textChanged, the setText() calls in
    // setFromInside() and setValue() would run back into onEdited().
    connect(m_edit, &QLineEdit::textEdited, this, &DateTimeInput::onEdited);
    layout->addWidget(m_edit);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(u"DateTimeInputError"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    m_pickRow = new QWidget(this);
    m_pickLayout = new WrapLayout(m_pickRow, 4);
    layout->addWidget(m_pickRow);

    restyle();
    connect(&AppThemes::instance(), &AppThemes::applied, this, &DateTimeInput::paintIcons);
    setQuickPicks(std::move(quickPicks));
    refreshButtons();
}

// A missing or invalid value becomes an empty text. Seconds are left out: 24 November 2025,
// 07:30:45 gives "24.11.2025 07:30".
QString DateTimeInput::displayText(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return {};
    return value->toString(u"dd.MM.yyyy HH:mm"_s);
}

QString DateTimeInput::text() const
{
    return m_edit->text();
}

// The second argument of changed() tells apart two cases that both carry no value: a blank field
// that may be blank (true), and a text that does not parse or a blank that is not allowed (false).
// A text of spaces counts as blank.
void DateTimeInput::onEdited(const QString& text)
{
    if (!text.trimmed().isEmpty()) {
        const std::optional<QDateTime> parsed = parseDateTimeInput(text, Clock::now());
        refreshButtons();
        if (parsed) {
            // The error is settled before the signal goes out, so a handler that calls setValue()
            // straight away meets a field already in step.
            setError(std::nullopt);
            Q_EMIT changed(parsed, true);
        } else {
            setError(exampleError());
            Q_EMIT changed(std::nullopt, false);
        }
        return;
    }
    refreshButtons();
    if (m_allowEmpty) {
        setError(std::nullopt);
        Q_EMIT changed(std::nullopt, true);
    } else {
        setError(requiredError());
        Q_EMIT changed(std::nullopt, false);
    }
}

// setText() does not raise textEdited, so the steps of onEdited() are done by hand: clear the
// error, refresh the clear button, report. The value is reported as valid even when it is none;
// the clear button, which sends none, shows only when m_allowEmpty is set.
void DateTimeInput::setFromInside(const std::optional<QDateTime>& value)
{
    m_edit->setText(displayText(value));
    setError(std::nullopt);
    refreshButtons();
    Q_EMIT changed(value, true);
}

// Takes a value from the owner without disturbing what the user is typing. If "24.11 07:30" is
// typed and the owner hands the parsed time back, the value is stored but the text is not
// rewritten to its full form under the cursor.
void DateTimeInput::setValue(std::optional<QDateTime> value)
{
    if (value == m_value)
        return; // the same value again: the text and its error stay, even when invalid
    m_value = std::move(value);
    // Leaving here keeps the error on screen: when a required field is emptied and the owner
    // answers with none, the message stays.
    if (!m_value && m_edit->text().isEmpty())
        return;
    // An unreadable text also means none, so handing back none after a failed parse leaves the
    // half-typed text and its error in place.
    if (meaningOf(m_edit->text()) == m_value)
        return; // the text already means it: the user's wording stays
    m_edit->setText(displayText(m_value));
    setError(std::nullopt);
    refreshButtons();
}

// Replaces the whole row of buttons; deleting a button also takes it out of the layout.
void DateTimeInput::setQuickPicks(QList<QuickPick> quickPicks)
{
    m_quickPicks = std::move(quickPicks);
    for (QPushButton* b : m_pickButtons)
        delete b;
    m_pickButtons.clear();
    for (const QuickPick& pick : m_quickPicks) {
        auto* button = new QPushButton(pick.label, m_pickRow);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        setThemedStyleSheet(button,
                            u"QPushButton { color: @primary; background: transparent; border: none;"
                            " padding: 3px 8px; border-radius: 6px; font-size: 12px;"
                            " font-weight: 600; }"
                            "QPushButton:hover { background: @primary/12; }"_s);
        // The handler holds its own copy, because `pick` is only a reference inside this loop.
        const QDateTime value = pick.value;
        connect(button, &QPushButton::clicked, this, [this, value] { setFromInside(value); });
        m_pickLayout->addWidget(button);
        m_pickButtons.append(button);
    }
    m_pickRow->setVisible(!m_quickPicks.isEmpty());
}

// Reserves one line for the message even while it is hidden, so the widgets below do not jump when
// an error comes or goes. A message that wraps onto more lines still grows past it.
void DateTimeInput::keepErrorRoom()
{
    QSizePolicy policy = m_errorLabel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_errorLabel->setSizePolicy(policy);
    QFont font = m_errorLabel->font();
    font.setPixelSize(12); // its sheet's size
    m_errorLabel->setMinimumHeight(QFontMetrics(font).lineSpacing());
}

// None clears and hides the message. restyle() has to follow, since the editor's border colour
// depends on m_error.
void DateTimeInput::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    restyle();
}

void DateTimeInput::refreshButtons()
{
    // Looks at the untrimmed text, so a field holding only spaces can still be cleared.
    m_clear->setVisible(m_allowEmpty && !m_edit->text().isEmpty());
}

void DateTimeInput::restyle()
{
    setThemedStyleSheet(m_label, u"color: @mutedText; font-size: 12px; font-weight: 600;"_s);
    setThemedStyleSheet(m_errorLabel, u"color: @error; font-size: 12px;"_s);
    if (m_error)
        setThemedStyleSheet(m_edit, u"QLineEdit { border-color: @error; }"_s);
    else
        m_edit->setStyleSheet(QString());
    paintIcons();
}

// The buttons' icons are pictures in the set's colours: drawn again for every set.
void DateTimeInput::paintIcons()
{
    const AppColors c = AppColors::of(this);
    m_clear->setIcon(materialIcon(u"clear"_s, c.mutedText, 18));
    m_calendar->setIcon(materialIcon(u"calendar_today"_s, c.primary, 18));
}

// Runs the calendar first and the time dialog after it; cancelling either leaves the field as it
// was. The start comes from the text if it parses, else from m_value, else from the present, so
// "24.11 07:30" opens on that day and then offers 07:30.
void DateTimeInput::openPickers()
{
    // One picker at a time: another click on the calendar icon does nothing while one is set.
    if (m_picker)
        return;
    const QDateTime now = Clock::now();
    QDateTime start;
    if (const auto parsed = meaningOf(m_edit->text()))
        start = *parsed;
    else if (m_value)
        start = *m_value;
    else
        start = now;
    // The range ends on the last day of next year: during 2025 that is 31.12.2026. A start outside
    // it is moved to the nearest end by the dialog.
    auto* dates = new DatePickerDialog(start.date(), QDate(2020, 1, 1), QDate(now.date().year() + 1, 12, 31), this);
    dates->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = dates;
    // open() returns at once and the answer arrives later, so the time is copied into the handler
    // instead of being read from the local `start`.
    const QTime startTime = start.time();
    connect(dates, &QDialog::accepted, this, [this, dates, startTime] {
        const QDate chosen = dates->date();
        // The field may have left the screen while the picker was open.
        if (isVisible())
            openTimePicker(chosen, startTime);
    });
    dates->open();
}

void DateTimeInput::openTimePicker(QDate date, QTime start)
{
    auto* times = new TimePickerDialog(start, this);
    times->setAttribute(Qt::WA_DeleteOnClose);
    // Takes the calendar's place in m_picker, so the check in openPickers() covers this second
    // step too.
    m_picker = times;
    connect(times, &QDialog::accepted, this, [this, times, date] {
        const QTime t = times->timeEdit()->time();
        // Only here does the picked day reach the field, joined with the time and with seconds at
        // 0, so it matches what displayText() shows.
        setFromInside(QDateTime(date, QTime(t.hour(), t.minute(), 0)));
    });
    times->open();
}

} // namespace talvoro
