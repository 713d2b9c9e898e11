/*
 * Builds the small widgets the assignment dialogs are put together from, and holds the behaviour
 * of the recompute lines, the range field and the date and time pickers. A form starts with
 * dialogForm, the caller fills its column, and addRecomputeLines closes it and hands it to the
 * scroll area. A range field reports an edit for typing and for a picked time, but stays silent
 * when its text is set through setTextQuietly.
 */
#include "ui/assign/assign_dialog_widgets.h"

#include "core/part_color.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QColor partQColor(std::optional<qint64> stored, const QString& partId)
{
    const RgbColor c = partColor(stored, partId);
    return QColor(c.red, c.green, c.blue);
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(f);
    setThemedStyleSheet(label, u"color: @mutedText; margin-bottom: 6px;"_s);
    return label;
}

QWidget* swatch(const QColor& colour, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedSize(10, 10);
    w->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(colour.name()));
    return w;
}

QLabel* dialogHeading(const QString& text, QWidget* parent)
{
    // Long machine names end the heading in an ellipsis, whole as its tooltip, instead of widening the dialog past a
    // small screen.
    auto* title = new ElidedLabel(text, parent);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    title->setFont(tf);
    return title;
}

QProgressBar* recomputeBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

QLabel* errorLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    setThemedStyleSheet(label, u"color: @error;"_s);
    return label;
}

DialogForm dialogForm(QWidget* dialog, int minimumHeight)
{
    DialogForm f;
    f.scroll = new QScrollArea(dialog);
    f.scroll->setWidgetResizable(true);
    f.scroll->setFrameShape(QFrame::NoFrame);
    f.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.form = new QWidget(f.scroll);
    f.form->setFixedWidth(kDialogFormWidth);
    // The area is 736 wide for a form of 720: the 16 pixels beside it leave room for the vertical
    // scroll bar, since the horizontal one is off.
    f.scroll->setFixedWidth(kDialogFormWidth + 16);
    f.scroll->setMinimumHeight(minimumHeight);
    f.column = new QVBoxLayout(f.form);
    f.column->setContentsMargins(0, 0, 0, 0);
    f.column->setSpacing(8);
    return f;
}

RecomputeLines addRecomputeLines(const DialogForm& form)
{
    RecomputeLines lines;
    lines.scroll = form.scroll;
    lines.bar = recomputeBar(form.form);
    form.column->addWidget(lines.bar);
    lines.text = mutedText(u"Saatlik özetler yeniden hesaplanıyor..."_s, form.form);
    form.column->addWidget(lines.text);
    lines.error = errorLine(form.form);
    form.column->addWidget(lines.error);
    // The stretch ends the column, so widgets added later would land below it. The form enters the
    // scroll area after this, once its layout is filled.
    form.column->addStretch();
    form.scroll->setWidget(form.form);
    return lines;
}

void RecomputeLines::show(std::optional<double> progress, const std::optional<QString>& message, bool settled) const
{
    // The property remembers which colour is set, so the style sheet changes with the state and
    // not on each redraw. A new label has no such property, which reads as false and matches
    // errorLine's colour.
    if (error->property("settled").toBool() != settled) {
        error->setProperty("settled", settled);
        setThemedStyleSheet(error, settled ? u"color: @mutedText;"_s : u"color: @error;"_s);
    }
    // A failure ends the recompute: its line and bar would stand above the text that says it did not finish.
    const bool recomputing = progress.has_value() && !message;
    // Asked before the visibility changes below: true for the first report of a recompute and
    // false for later ones, so the user can scroll away without being pulled back. isHidden looks
    // at the label's own flag, where isVisible would also be false in a dialog not yet shown.
    const bool started = recomputing && text->isHidden();
    bar->setVisible(recomputing);
    text->setVisible(recomputing);
    // Fractions are cut off: 0.2567 becomes 256.
    if (progress)
        bar->setValue(int(*progress * 1000));
    // The same message drawn again is not fresh, so redraws after an error leave the scroll
    // position alone.
    const bool fresh = message && (error->isHidden() || error->text() != *message);
    error->setVisible(message.has_value());
    error->setText(message.value_or(QString()));
    if ((!fresh && !started) || !scroll)
        return;
    // Lay the form out now and let the scroll area take its new height, so the line has its place to scroll to:
    // at the foot of a long form it would show as a sliver under the fold.
    scroll->widget()->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll, &request);
    if (fresh)
        scroll->ensureWidgetVisible(error);
    else
        scroll->ensureWidgetVisible(text);
}

void keepWidthForLabels(QPushButton* button, const QStringList& labels)
{
    button->ensurePolished();
    // The text is swapped and put back within one call, so none of the trial labels gets painted.
    // An empty list gives a minimum width of 0.
    const QString shown = button->text();
    int widest = 0;
    for (const QString& label : labels) {
        button->setText(label);
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(widest);
}

QWidget* partListRow(QWidget* parent, bool chosen)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"partRow"_s);
    // Lets the plain widget paint the background its style sheet gives it; the #partRow selector
    // keeps the tint from the labels in the row.
    row->setAttribute(Qt::WA_StyledBackground);
    if (chosen)
        setThemedStyleSheet(row, u"#partRow { background: @primary/14; }"_s);
    return row;
}

QLabel* chosenMark(QWidget* row)
{
    auto* check = new QLabel(row);
    setThemedPixmap(check, u"check"_s, u"@primary"_s, 18);
    return check;
}

QPushButton* choiceChip(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    // In a dialog a push button is auto-default, and Enter could press the chip instead of the
    // main button.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(
        b, u"QPushButton:checked { background: @primary; color: @onPrimary; border: 1px solid @primary; }"_s);
    return b;
}

QLabel* mutedText(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setWordWrap(true);
    setThemedStyleSheet(label, u"color: @mutedText;"_s);
    return label;
}

QWidget* infoRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    auto* l = mutedText(label, row, 13);
    l->setFixedWidth(110);
    auto* v = new QLabel(value, row);
    QFont f = v->font();
    f.setWeight(QFont::DemiBold);
    v->setFont(f);
    v->setWordWrap(true);
    h->addWidget(l);
    h->addWidget(v, 1);
    return row;
}

RangeField::RangeField(const QString& label, QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(mutedText(label, this, 12));
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(u"ör. 07:30, dün 17:30, 24.11 07:30"_s);
    // The calendar sits inside the field, as in every other date and time field of the program.
    auto* calendar = new QAction(u"Takvimden seç"_s, this);
    calendar->setToolTip(u"Takvimden seç"_s);
    m_edit->addAction(calendar, QLineEdit::TrailingPosition);
    // The line edit makes a tool button of its own for the action and does not hand it out, so it
    // is looked up by its default action; calendarButton relies on it.
    for (QToolButton* b : m_edit->findChildren<QToolButton*>())
        if (b->defaultAction() == calendar)
            m_button = b;
    Q_ASSERT(m_button);
    const auto paint = [this, calendar] {
        calendar->setIcon(materialIcon(u"calendar_today"_s, AppColors::of(this).primary, 18));
    };
    paint();
    connect(&AppThemes::instance(), &AppThemes::applied, this, paint);
    v->addWidget(m_edit);
    // textChanged fires for setText too, and within that call, so raising m_quiet around setText
    // is enough to silence it.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet)
            Q_EMIT edited();
    });
    connect(calendar, &QAction::triggered, this, &RangeField::pickRequested);
}

void RangeField::setTextQuietly(const QString& text)
{
    m_quiet = true;
    m_edit->setText(text);
    m_quiet = false;
}

void RangeField::pickWithin(QWidget* dialog, const PickBounds& bounds)
{
    QPointer<RangeField> self(this);
    pickDateTime(dialog, bounds, [self](QDateTime chosen) {
        if (!self || !self->isVisible())
            return;
        // Set quietly and reported by hand: the edit is announced once, also when the picked time
        // equals the text already there and textChanged would stay silent.
        self->setTextQuietly(rangeText(chosen));
        self->m_edit->deselect();
        Q_EMIT self->edited();
    });
}

// Returns at once; done is called later, after both dialogs were accepted, and not at all if one
// is cancelled or the parent is gone.
void pickDateTime(QWidget* parent, PickBounds bounds, std::function<void(QDateTime)> done)
{
    const QDateTime initial = bounds.initial;
    // A start before the bounds opens at their first day: for 3 March with bounds from 5 March the
    // picker shows 5 March.
    const QDate shown = initial.date() < bounds.first ? bounds.first : initial.date();
    auto* dates = new DatePickerDialog(shown, bounds.first, bounds.last, parent);
    dates->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> owner(parent);
    QObject::connect(dates, &QDialog::accepted, parent, [owner, dates, initial, done] {
        if (!owner || !owner->isVisible())
            return;
        // Copied now, since the date dialog deletes itself on closing while the time dialog is
        // still open.
        const QDate day = dates->date();
        auto* times = new TimePickerDialog(QTime(initial.time().hour(), initial.time().minute()), owner);
        times->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(times, &QDialog::accepted, owner, [owner, times, day, initial, done] {
            if (!owner)
                return;
            const QTime t = times->timeEdit()->time();
            // Hour and minute come from the picker, the seconds from initial: 07:30:45 changed to
            // 08:15 gives 08:15:45.
            done(QDateTime(day, QTime(t.hour(), t.minute(), initial.time().second())));
        });
        times->open();
    });
    dates->open();
}

QString rangeText(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

} // namespace talvoro
