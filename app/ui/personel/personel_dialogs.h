#pragma once

#include "core/shift_window.h"
#include "data/personel_repository.h"
#include "ui/personel/personel_logic.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QProgressBar>
#include <qcoro/qcorotask.h>

#include <functional>

#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QEnterEvent;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

namespace talvoro {

class DateTimeInput;
template <typename T>
class SelectorCard;

// Gives the shifts valid on a date (ReportRepository::shifts).
using ShiftLoader = std::function<QCoro::Task<QList<Shift>>(QDate)>;

// "Çalışmayı bitir": the end moment of a running shift plan. With a writer it closes only once the writer has
// stored the end: a failed write shows in the dialog and the chosen end stays for another try.
class EndPlanDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<QDateTime>;

    EndPlanDialog(PersonelPlan plan, QWidget* parent);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    // The chosen end, after "Bitir".
    const QDateTime& end() const { return m_end; }
    DateTimeInput* endField() const { return m_field; }
    QLabel* lineLabel() const { return m_line; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();
    void finish();
    void writeStateChanged() override { refresh(); }

    Writer m_writer;
    PersonelPlan m_plan;
    QDateTime m_end;
    bool m_valid = true;
    DateTimeInput* m_field = nullptr;
    QLabel* m_line = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
};

// "Kaydı düzenle": new start and end of one assignment row; an end is required. With a writer it closes only once
// the writer has stored them: a failed write shows in the dialog and the times stay for another try.
class EditAssignmentDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<QDateTime, QDateTime>;

    EditAssignmentDialog(PersonelAssignment row, QWidget* parent);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    // The chosen start and end, after "Kaydet".
    std::pair<QDateTime, QDateTime> range() const { return {m_start, m_end.value_or(QDateTime())}; }
    DateTimeInput* startField() const { return m_startField; }
    DateTimeInput* endField() const { return m_endField; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* saveButton() const { return m_save; }

private:
    void refresh();
    void save();
    void writeStateChanged() override { refresh(); }

    Writer m_writer;
    QDateTime m_start;
    std::optional<QDateTime> m_end;
    bool m_startValid = true;
    bool m_endValid = true;
    DateTimeInput* m_startField = nullptr;
    DateTimeInput* m_endField = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// "… • Önizleme": one line per shift record the assignment writes at once; lines may be unticked and their
// times changed. Gives the (start, end) pairs of the ticked lines after "Onayla ve ata". With a writer it closes
// only once the writer has stored them: a failed write shows in the dialog and the lines stay for another try.
class PreviewDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<QList<TimeRange>>;

    PreviewDialog(const QString& title, const QList<PreviewRow>& preview, bool continuing, const QString& shiftName,
                  QWidget* parent);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    QLabel* errorLabel() const { return m_error; }
    QList<TimeRange> result() const { return personel::previewResult(m_lines); }
    const QList<personel::PreviewLine>& lines() const { return m_lines; }
    QCheckBox* includeBox(int line) const { return m_rows.value(line).include; }
    QLineEdit* startField(int line) const { return m_rows.value(line).start; }
    QLineEdit* endField(int line) const { return m_rows.value(line).end; }
    QLabel* durationLabel(int line) const { return m_rows.value(line).duration; }
    QLabel* nextDayLabel(int line) const { return m_rows.value(line).nextDay; }
    QLabel* footerLabel() const { return m_footer; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* backButton() const { return m_back; }

private:
    struct RowViews {
        QWidget* row = nullptr;
        QCheckBox* include = nullptr;
        QLineEdit* start = nullptr;
        QLineEdit* end = nullptr;
        QLabel* nextDay = nullptr;
        QLabel* duration = nullptr;
    };
    void edited(int line, bool isStart, const QString& text);
    void refresh();
    void confirm();
    void writeStateChanged() override { refresh(); }

    Writer m_writer;
    bool m_continuing;
    QList<personel::PreviewLine> m_lines;
    QList<RowViews> m_rows;
    QWidget* m_body = nullptr;
    QLabel* m_footer = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_confirm = nullptr;
};

// "Çalışmayı düzenle": the shift name and weekends flag of a plan, for the days written from now on. With a writer
// it closes only once the writer has stored them: a failed write shows in the dialog and the choice stays.
class PlanEditDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<QString, bool>;

    PlanEditDialog(PageContext context, PersonelPlan plan, ShiftLoader loader, QWidget* parent);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    const QString& shiftName() const { return m_shift; }
    bool weekends() const { return m_weekends; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    QList<personel::ShiftChoice> choices() const { return personel::planShiftChoices(m_shifts, m_shift); }
    void chooseShift(const QString& name);
    QCheckBox* weekendsBox() const { return m_weekendsBox; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* errorLabel() const { return m_error; }

Q_SIGNALS:
    void loaded();

private:
    UiTask load(ShiftLoader loader);
    void refresh();
    void save();
    void writeStateChanged() override { refresh(); }

    PageContext m_context;
    Writer m_writer;
    PersonelPlan m_plan;
    QList<Shift> m_shifts;
    QString m_shift;
    bool m_weekends;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_choice = nullptr;
    SelectorCard<QString>* m_selector = nullptr;
    QCheckBox* m_weekendsBox = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// The writers the tabs give these dialogs: they write under the user of the moment of the write, and an overlap
// with another row reads as the tabs' conflict notice; a failure starts with the tabs' text.
EditAssignmentDialog::Writer assignmentUpdater(PageContext context, PersonelAssignment row);
EndPlanDialog::Writer planEnder(PageContext context, PersonelPlan plan);
PlanEditDialog::Writer planUpdater(PageContext context, PersonelPlan plan);

// One line of the assignment dialog: a machine or a person.
struct AssignChoice {
    QString id;
    QString title;
    QString subtitle;
};

// One dense two-line line of the assignment dialog's list: the program's check box, the title and, under it, the
// subtitle. A press anywhere on the line (or Space) ticks or unticks it.
class AssignChoiceRow : public QWidget {
    Q_OBJECT
public:
    AssignChoiceRow(AssignChoice choice, QWidget* parent = nullptr);
    const AssignChoice& choice() const { return m_choice; }
    bool ticked() const { return m_ticked; }
    void setTicked(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the title is drawn (tests press on the name).
    QRect titleRect() const;

Q_SIGNALS:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AssignChoice m_choice;
    bool m_ticked = false;
    bool m_hover = false;
    bool m_pressed = false;
};

// What the assignment dialog gives: the ticked ids in ticking order, the period, the shift and the shift
// records confirmed in the preview, with the day of the last previewed record of a continuing assignment.
struct AssignResult {
    QStringList ids;
    QDateTime start;
    std::optional<QDateTime> end;
    Shift shift;
    bool weekends = false;
    QList<TimeRange> rows;
    std::optional<QDate> filledUntil;
    // The preview counted the span as running on past its moment: only the shifts ended by then are in rows.
    bool continuing = false;
};

// Puts one person on several machines or several persons on one machine for one shift. With a writer the preview
// writes the confirmed result and closes only once it is stored; a failed write shows in the preview and every
// choice stays for another try.
class PersonelAssignDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = std::function<QCoro::Task<void>(AssignResult result)>;

    PersonelAssignDialog(PageContext context, QString title, QList<AssignChoice> choices, QString emptyText,
                         ShiftLoader loader, QWidget* parent);
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    const std::optional<AssignResult>& result() const { return m_result; }
    const personel::AssignForm& form() const { return m_form; }
    const QStringList& selectedIds() const { return m_selected; }
    // The line of a choice, or none.
    AssignChoiceRow* choiceRow(const QString& id) const;
    void setSearch(const QString& text);
    void setTicked(const QString& id, bool on);
    bool isListed(const QString& id) const;
    void chooseShift(int index);
    void setWeekends(bool on);
    DateTimeInput* startField() const { return m_startField; }
    DateTimeInput* endField() const { return m_endField; }
    QLabel* problemLabel() const { return m_problem; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* assignButton() const { return m_assign; }
    // The preview open now (tests answer it).
    PreviewDialog* preview() const { return m_preview; }
    // Opens the preview and closes with the result when it is confirmed ("Ata").
    QCoro::Task<void> confirm();

Q_SIGNALS:
    void shiftsLoaded();

private:
    UiTask loadShifts(QDate day);
    UiTask previewBody();
    AssignResult resultOf(const Shift& shift, const QList<PreviewRow>& preview, bool continuing,
                          QList<TimeRange> rows) const;
    PreviewDialog::Writer previewWriter(Shift shift, QList<PreviewRow> preview, bool continuing);
    void startChanged(std::optional<QDateTime> value, bool valid);
    void refresh();

    PageContext m_context;
    Writer m_writer;
    QString m_title;
    QList<AssignChoice> m_choices;
    ShiftLoader m_loader;
    personel::AssignForm m_form;
    QStringList m_selected;
    QString m_search;
    std::optional<AssignResult> m_result;
    QPointer<PreviewDialog> m_preview;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_list = nullptr;
    QList<AssignChoiceRow*> m_rows;
    QLabel* m_empty = nullptr;
    DateTimeInput* m_startField = nullptr;
    DateTimeInput* m_endField = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_problem = nullptr;
    QWidget* m_shiftRow = nullptr;
    SelectorCard<int>* m_shiftCard = nullptr;
    QCheckBox* m_weekendsBox = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_assign = nullptr;
};

} // namespace talvoro
