/*
 * Builds the pieces of a date stepper: a calendar dialog that reports the confirmed day through a
 * callback, and the styling of the buttons around it. The callers own the buttons; the functions
 * here only dress them and hook them to theme changes.
 */
#include "ui/widgets/date_stepper.h"

#include "core/clock.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QPushButton>
#include <QToolButton>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QDialog* openDayPicker(QWidget* parent, const QDate& shown, std::function<void(const QDate&)> chosen)
{
    auto* dialog = new DatePickerDialog(shown, QDate(2020, 1, 1), Clock::today().addDays(1), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // `parent` is also the connection's context, so `chosen` is not called once it is gone. Qt
    // defers the deletion on close, so the dialog can still be read here.
    QObject::connect(dialog, &QDialog::accepted, parent,
                     [dialog, chosen = std::move(chosen)] { chosen(dialog->date()); });
    dialog->open();
    return dialog;
}

void styleStepButtons(QToolButton* previous, QToolButton* next)
{
    for (QToolButton* button : {previous, next}) {
        styleOutlinedIconButton(button);
        button->setIconSize(QSize(20, 20));
    }
    setThemedIcon(previous, u"chevron_left"_s, u"@text"_s, 20);
    setThemedIcon(next, u"chevron_right"_s, u"@text"_s, 20);
}

void styleDateButton(QPushButton* button)
{
    button->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(button,
                        u"QPushButton { background: transparent; color: @text; border: 1px solid @border; "
                        "border-radius: 8px; padding: 7px 10px; font-weight: 600; }"
                        "QPushButton:hover { background: @primary/12; }"_s);
    // Set before the button has its date: beside the text it will show, in every set.
    const auto paint = [button] {
        setIconBesideText(button, materialIcon(u"calendar_today"_s, AppColors::of(button).primary, 16));
        setIconBesideTextShown(button, true);
    };
    paint();
    // The icon is a picture in the key colour, so each applied theme needs a new one; the
    // connection ends with the button.
    QObject::connect(&AppThemes::instance(), &AppThemes::applied, button, paint);
}

} // namespace talvoro
