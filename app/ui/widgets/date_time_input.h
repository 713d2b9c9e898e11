#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace talvoro {

class WrapLayout;

// A button under the field that sets a fixed value ("Şimdi", "Vardiya başı", ...).
struct QuickPick {
    QString label;
    QDateTime value;
};

// The date picker of the field: the toolkit's calendar in Turkish, within a range.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QDate start, QDate first, QDate last, QWidget* parent);
    QCalendarWidget* calendar() const { return m_calendar; }
    QDate date() const;

private:
    QCalendarWidget* m_calendar;
};

// The time picker of the field: hours and minutes on a 24-hour clock.
class TimePickerDialog : public QDialog {
    Q_OBJECT
public:
    TimePickerDialog(QTime start, QWidget* parent);
    QTimeEdit* timeEdit() const { return m_edit; }

private:
    QTimeEdit* m_edit;
};

// The field for a date and a time of day: free typing in the short forms ("07:30", "dün 17:30",
// "24.11 07:30"), the pickers, and the owner's quick picks. Every change is reported with whether it is
// acceptable; the owner keeps the value and hands it back with setValue.
class DateTimeInput : public QWidget {
    Q_OBJECT
public:
    DateTimeInput(QString label, std::optional<QDateTime> value, bool allowEmpty = false,
                  std::optional<QString> hint = std::nullopt, QList<QuickPick> quickPicks = {},
                  QWidget* parent = nullptr);

    // "dd.MM.yyyy HH:mm"; empty for none.
    static QString displayText(const std::optional<QDateTime>& value);

    // The owner's value. A new value replaces the text only when the text does not already mean it.
    void setValue(std::optional<QDateTime> value);
    std::optional<QDateTime> value() const { return m_value; }
    void setQuickPicks(QList<QuickPick> quickPicks);

    QString text() const;
    std::optional<QString> errorText() const { return m_error; }
    // Keeps the room of the error line under the field while none shows, so that a dialog does not grow and move its
    // buttons while the user types.
    void keepErrorRoom();

    QLineEdit* editor() const { return m_edit; }
    QAction* clearAction() const { return m_clear; }
    QAction* calendarAction() const { return m_calendar; }
    QList<QPushButton*> quickPickButtons() const { return m_pickButtons; }
    // The picker open now, if any (tests answer it).
    QDialog* openPicker() const { return m_picker; }

    // Opens the date picker, then the time picker, as the calendar button does.
    void openPickers();

Q_SIGNALS:
    void changed(std::optional<QDateTime> value, bool valid);

private:
    void onEdited(const QString& text);
    void setFromInside(const std::optional<QDateTime>& value);
    void setError(std::optional<QString> error);
    void refreshButtons();
    void restyle();
    void paintIcons();
    void openTimePicker(QDate date, QTime start);

    QString m_labelText;
    std::optional<QDateTime> m_value;
    bool m_allowEmpty;
    QList<QuickPick> m_quickPicks;
    std::optional<QString> m_error;

    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_pickRow = nullptr;
    WrapLayout* m_pickLayout = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_calendar = nullptr;
    QList<QPushButton*> m_pickButtons;
    QPointer<QDialog> m_picker;
};

} // namespace talvoro
