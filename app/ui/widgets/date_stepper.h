#pragma once

#include <QDate>

#include <functional>

class QDialog;
class QPushButton;
class QToolButton;
class QWidget;

namespace talvoro {

// The "‹ date ›" controls of the pages that step through days, weeks and months (graphs, reports, scrap, data fix):
// one look for all of them.

// Opens the calendar on `shown`, from the first day of the records (1 January 2020) up to tomorrow, and hands the
// chosen day to `chosen` when the user confirms; the dialog deletes itself on closing.
QDialog* openDayPicker(QWidget* parent, const QDate& shown, std::function<void(const QDate&)> chosen);

// The previous and next buttons: outlined icon buttons with a chevron in the set's text colour.
void styleStepButtons(QToolButton* previous, QToolButton* next);
// The button between them that opens the calendar: outlined, a calendar icon in the key colour, the same tint under
// the pointer as the steps beside it.
void styleDateButton(QPushButton* button);

} // namespace talvoro
