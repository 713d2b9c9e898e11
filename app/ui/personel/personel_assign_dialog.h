#pragma once

#include "ui/personel/personel_dialogs.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QEnterEvent;
class QKeyEvent;
class QMouseEvent;

namespace talvoro {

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
// choice stays for another try, unless it may have been stored all the same: then both close, told in the notice.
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
