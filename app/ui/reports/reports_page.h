/*
 * Shows the report kinds as cards beside a settings panel and turns the chosen kind, period and
 * date into a PDF or an Excel workbook. The state members hold what is chosen, and updateSettings
 * writes them into the panel's widgets, so buildView has to have created those widgets first. A
 * click on a run button looks up the output for the current kind and period and goes through run
 * and runBody to produce, which loads the data itself or hands over to summary, plugin or
 * saveCross. Each finished document ends in preview or save. m_running admits one run at a time,
 * and runBody clears it when the work ends, also after a failure it has caught.
 */
#pragma once

#include "core/shift.h"
#include "data/personel_repository.h"
#include "ui/page_context.h"
#include "ui/reports/report_card.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/reports_logic.h"
#include "ui/widgets/page_frame.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class LiveSpinner;
class TurningIcon;
class Splitter;
// Only pointers to these cards are held here, so the declaration is enough; its template
// parameters must agree with the definition's.
template <typename T>
class SelectorCard;

// The reports page: the cards of the report kinds by group, and the settings panel of the chosen kind whose run
// buttons produce its PDF (shown in the preview) or workbook (saved and opened).
class ReportsPage : public PageFrame {
    Q_OBJECT
public:
    explicit ReportsPage(PageContext context, QWidget* parent = nullptr);
    ~ReportsPage() override;

    // Saves a workbook where the user chooses (".xlsx" added when missing) and opens it; nothing when cancelled.
    // Failures are raised. The work-orders page uses it too.
    static QCoro::Task<void> saveExcel(PageContext context, QWidget* parent, QByteArray bytes, QString name);

    // State.
    bool loading() const { return m_loading; }
    // Position in reportKinds(), and also the slot of that kind's card in m_cards.
    int kindIndex() const { return m_kindIndex; }
    ReportPeriod period() const { return m_period; }
    QDate date() const { return m_date; }
    const QStringList& units() const { return m_units; }
    std::optional<QString> unit() const { return m_unit; }
    const QStringList& machines() const { return m_machines; }
    std::optional<QString> machine() const { return m_machine; }
    const QList<Shift>& shifts() const { return m_shifts; }
    std::optional<Shift> shift() const { return m_shift; }
    bool useShift() const { return m_useShift; }
    const QList<Personel>& people() const { return m_people; }
    std::optional<qint64> personId() const { return m_personId; }
    double panelWidth() const { return m_panelWidth; }
    std::optional<ReportOutput> running() const { return m_running; }
    QList<Personel> matchingPeople() const;
    QString shiftSuffix() const;
    // Finished first loads, reloads and runs (tests wait on them).
    int finishedLoads() const { return m_finishedLoads; }
    // Grows only when a run reaches its end; a call turned away for lack of a unit or because of a
    // running output does not count.
    int finishedRuns() const { return m_finishedRuns; }

    // What the user does.
    void select(int index);
    void setPeriod(ReportPeriod period);
    void step(int n);
    void setDate(const QDate& date);
    void selectUnit(const QString& unit);
    void selectMachine(const QString& machine);
    void setUseShift(bool on);
    void selectShift(int index);
    void setPersonQuery(const QString& text);
    void selectPerson(qint64 id);
    void setThreshold(const QString& text);
    void dragPanel(double dx);
    void endPanelDrag();
    // Produces one output; the task never throws (tests await it).
    QCoro::Task<void> run(ReportOutput output);

    // Parts of the view.
    ReportCard* card(int index) const { return m_cards.value(index); }
    QPushButton* pdfButton() const { return m_pdfButton; }
    QPushButton* excelButton() const { return m_excelButton; }
    QPushButton* dateButton() const { return m_dateButton; }
    QWidget* settingsPanel() const { return m_panel; }

Q_SIGNALS:
    void loadFinished();
    void runFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    UiTask initBody();
    UiTask refreshBody();
    UiTask loadMachines();
    UiTask loadShifts();
    UiTask loadPeople();
    UiTask unitBody();
    UiTask dateBody();
    UiTask runBody(ReportOutput output);
    // The unit and the minutes come by value, fixed by runBody before the first wait, so a later
    // change in the panel cannot alter a run under way.
    UiTask produce(ReportOutput output, QString unit, int startMinute, int endMinute);
    UiTask summary(ReportOutput output, SummaryKind kind);
    UiTask plugin(ReportOutput output, QString unit, PluginBuilder builder);
    UiTask saveCross(ReportOutput output);
    UiTask preview(QString title, QByteArray pdf);
    UiTask save(QByteArray bytes, QString name);

    void remember(const QString& key, const std::optional<QString>& value);
    void showMessage(const QString& text);
    void applyPeople(QList<Personel> all);
    void pickDate();
    void buildView();
    void restyle();
    void updateCards();
    void updateSettings();
    TitleInputs titleInputs() const;

    PageContext m_context;

    // State.
    int m_kindIndex = 0;
    ReportPeriod m_period = ReportPeriod::day;
    QDate m_date;
    // The user stepped to the date or picked it; otherwise it is today's and follows it.
    bool m_dateChosen = false;
    QStringList m_units;
    // While this is empty no output can be run, even for kinds whose panel does not show a unit.
    std::optional<QString> m_unit;
    QStringList m_machines;
    std::optional<QString> m_machine;
    QList<Shift> m_shifts;
    // Limits a report only while m_useShift is also true; otherwise runBody takes the whole day.
    std::optional<Shift> m_shift;
    bool m_useShift = false;
    QList<Personel> m_people;
    std::optional<qint64> m_personId;
    QString m_personQuery;
    // Kept as typed and parsed only when a target audit runs, so half-typed text can stand here
    // meanwhile.
    QString m_threshold = QStringLiteral("20");
    // Fractions are kept here and rounded only when the width is given to the widget.
    double m_panelWidth = 330;
    // Serves both as the lock against a second run and as the mark of which button shows the
    // turning icon.
    std::optional<ReportOutput> m_running;
    bool m_loading = true;
    int m_finishedLoads = 0;
    int m_finishedRuns = 0;

    // View.
    QStackedWidget* m_stack = nullptr;
    LiveSpinner* m_spinner = nullptr;
    QScrollArea* m_cardScroll = nullptr;
    QList<QLabel*> m_groupTitles;
    // Indexed by report kind, not by place on the screen; a slot may be null, so test it before
    // use.
    QList<ReportCard*> m_cards;
    Splitter* m_splitter = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_kindIcon = nullptr;
    QLabel* m_kindTitle = nullptr;
    QLabel* m_kindDescription = nullptr;
    QWidget* m_periodRow = nullptr;
    // One fixed set of buttons shared by the kinds; updateSettings relabels them and hides those
    // the current kind does not need.
    QList<QToolButton*> m_periodButtons;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QPushButton* m_dateButton = nullptr;
    SelectorCard<QString>* m_unitCard = nullptr;
    QWidget* m_timeBox = nullptr;
    QToolButton* m_allDay = nullptr;
    QToolButton* m_byShift = nullptr;
    SelectorCard<int>* m_shiftCard = nullptr;
    QLabel* m_noShift = nullptr;
    SelectorCard<QString>* m_machineCard = nullptr;
    QWidget* m_thresholdBox = nullptr;
    QLineEdit* m_thresholdEdit = nullptr;
    QWidget* m_personBox = nullptr;
    QLineEdit* m_personSearch = nullptr;
    SelectorCard<qint64>* m_personCard = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_excelButton = nullptr;
    TurningIcon* m_runTurn = nullptr;
};

} // namespace talvoro
