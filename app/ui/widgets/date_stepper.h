#pragma once

#include <QColor>
#include <QDate>

#include <functional>

class QDialog;
class QToolButton;
class QWidget;

namespace talvoro {

// The "‹ date ›" controls of the pages that step through days, weeks and months (graphs, reports).

// Opens the calendar on `shown`, from the first day of the records (1 January 2020) up to tomorrow, and hands the
// chosen day to `chosen` when the user confirms; the dialog deletes itself on closing.
QDialog* openDayPicker(QWidget* parent, const QDate& shown, std::function<void(const QDate&)> chosen);

// The look of the previous and next buttons in the colour set in effect, on the given background.
void styleStepButtons(QToolButton* previous, QToolButton* next, const QColor& background);

} // namespace talvoro
