#include "ui/widgets/date_stepper.h"

#include "core/clock.h"
#include "ui/theme.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"

#include <QToolButton>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

QDialog* openDayPicker(QWidget* parent, const QDate& shown, std::function<void(const QDate&)> chosen)
{
    auto* dialog = new DatePickerDialog(shown, QDate(2020, 1, 1), Clock::today().addDays(1), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, parent,
                     [dialog, chosen = std::move(chosen)] { chosen(dialog->date()); });
    dialog->open();
    return dialog;
}

void styleStepButtons(QToolButton* previous, QToolButton* next, const QColor& background)
{
    const AppColors c = AppColors::of(previous);
    const QString css =
        u"QToolButton { background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px; }"
        "QToolButton:hover { border-color: %3; }"_s.arg(background.name(), c.border.name(), c.primary.name());
    previous->setStyleSheet(css);
    next->setStyleSheet(css);
    previous->setIcon(materialIcon(u"chevron_left"_s, c.text, 20));
    next->setIcon(materialIcon(u"chevron_right"_s, c.text, 20));
}

} // namespace talvoro
