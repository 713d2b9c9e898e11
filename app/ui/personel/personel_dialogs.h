#pragma once

#include "core/shift_window.h"
#include "data/personel_repository.h"
#include "ui/personel/personel_logic.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QProgressBar>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
    void writeStateChanged() override;
    void edited();

    Writer m_writer;
    QDateTime m_start;
    std::optional<QDateTime> m_end;
    bool m_startValid = true;
    bool m_endValid = true;
    // The last write's failure is shown until the input changes: it was about the input as it was then.
    bool m_failureShown = false;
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

} // namespace talvoro
