// The reports page: its widgets, and how they show the state.
#include "ui/reports/reports_page.h"

#include "core/app_settings.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "core/turkish.h"
#include "data/machine_summary.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/session.h"
#include "data/stop_report.h"
#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report_documents.h"
#include "reports/report_excel.h"
#include "reports/report_files.h"
#include "reports/report_pdf.h"
#include "reports/target_audit.h"
#include "ui/widgets/live_spinner.h"
#include "ui/widgets/turning_icon.h"
#include "ui/reports/report_cards_layout.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

// The object name is what the panel's style sheet in restyle selects, so a caption needs no
// styling of its own.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"ReportCaption"_s);
    return label;
}

} // namespace

// Creates the widgets once and connects them to the page's actions; what they display comes later
// from updateSettings and updateCards. Both of those and restyle use the pointers set here, so
// this has to run before them. Controls for every kind are created up front and only shown or
// hidden afterwards.
void ReportsPage::buildView()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    // Page 0 holds the spinner and page 1 the content; the order of the two addWidget calls fixes
    // these numbers.
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    auto* spinnerHolder = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    m_spinner = new LiveSpinner(spinnerHolder);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerHolder);

    auto* content = new QWidget(m_stack);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Cards by group.
    m_cardScroll = new QScrollArea(content);
    m_cardScroll->setWidgetResizable(true);
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cards = new QWidget(m_cardScroll);
    cards->setObjectName(u"ReportCards"_s);
    auto* cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(4, 4, 12, 4);
    cardsLayout->setSpacing(10);
    // Counted in a loop of its own because each group's layout receives the sizes of all groups:
    // with groups of 3 and 5 kinds, both layouts get {3, 5}.
    QList<int> groupSizes;
    for (const QString& group : reportGroups())
        groupSizes << int(std::count_if(reportKinds().cbegin(), reportKinds().cend(),
                                        [&](const ReportKind& k) { return k.group == group; }));
    for (const QString& group : reportGroups()) {
        auto* title = new QLabel(group.toUpper(), cards);
        title->setObjectName(u"ReportGroupTitle"_s);
        m_groupTitles.append(title);
        cardsLayout->addWidget(title);
        auto* wrap = new QWidget(cards);
        auto* wrapLayout = new ReportCardsLayout(wrap, groupSizes);
        // Goes through all kinds for each group, so i remains the kind's index in reportKinds()
        // and not its place within the group.
        for (int i = 0; i < reportKinds().size(); ++i) {
            if (reportKinds()[i].group != group)
                continue;
            auto* card = new ReportCard(i, wrap);
            // The signal has to carry the kind's index, since select takes it as its argument.
            connect(card, &ReportCard::clicked, this, &ReportsPage::select);
            wrapLayout->addWidget(card);
            // Groups need not hold neighbouring kinds, so the list is padded up to i. If the first
            // group holds kinds 0 and 3, the list has four slots after it, with 1 and 2 null until
            // their group is reached.
            while (m_cards.size() <= i)
                m_cards.append(nullptr);
            m_cards[i] = card;
        }
        cardsLayout->addWidget(wrap);
        cardsLayout->addSpacing(10);
    }
    cardsLayout->addStretch(1);
    m_cardScroll->setWidget(cards);
    // These two calls must follow setWidget, which turns the widget's background filling on;
    // before it they would have no lasting effect and the page's background would be covered.
    m_cardScroll->viewport()->setAutoFillBackground(false);
    cards->setAutoFillBackground(false);
    row->addWidget(m_cardScroll, 1);

    m_splitter = new Splitter(Qt::Horizontal, content);
    connect(m_splitter, &Splitter::dragged, this, &ReportsPage::dragPanel);
    connect(m_splitter, &Splitter::dragEnded, this, &ReportsPage::endPanelDrag);
    row->addWidget(m_splitter);

    // Settings panel: a scrolling column with the run buttons fixed below it.
    m_panel = new QWidget(content);
    m_panel->setObjectName(u"ReportSettings"_s);
    // Fixed, so that the cards, which have the stretch, take up the remaining width.
    m_panel->setFixedWidth(int(std::lround(m_panelWidth)));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(10);
    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_kindIcon = new QLabel(column);
    m_kindIcon->setFixedSize(36, 36);
    m_kindIcon->setAlignment(Qt::AlignCenter);
    m_kindTitle = new QLabel(column);
    m_kindTitle->setObjectName(u"ReportKindTitle"_s);
    m_kindTitle->setWordWrap(true);
    head->addWidget(m_kindIcon, 0, Qt::AlignTop);
    head->addWidget(m_kindTitle, 1);
    col->addLayout(head);
    m_kindDescription = new QLabel(column);
    m_kindDescription->setObjectName(u"ReportKindDescription"_s);
    m_kindDescription->setWordWrap(true);
    col->addWidget(m_kindDescription);

    m_periodRow = new QWidget(column);
    m_periodRow->setObjectName(u"ReportSegments"_s);
    auto* periodLayout = new QHBoxLayout(m_periodRow);
    periodLayout->setContentsMargins(3, 3, 3, 3);
    periodLayout->setSpacing(2);
    // Button groups are exclusive by default, so checking one period unchecks the one before.
    auto* periodGroup = new QButtonGroup(this);
    // Four is the most periods a kind can offer here; a fifth would have no button.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(m_periodRow);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        periodGroup->addButton(b);
        periodLayout->addWidget(b);
        m_periodButtons.append(b);
        // The kind is looked up at the click, not captured, because the same button means another
        // period after the kind changes. The bound check covers an index the present kind does not
        // have.
        connect(b, &QToolButton::clicked, this, [this, i] {
            const ReportKind& kind = reportKinds()[m_kindIndex];
            if (i < kind.periods.size())
                setPeriod(kind.periods[i].first);
        });
    }
    col->addWidget(m_periodRow);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(6);
    m_prev = new QToolButton(column);
    m_next = new QToolButton(column);
    // The next button's hint is fixed, while the previous button's depends on the period and is
    // set in updateSettings.
    m_next->setToolTip(u"Sonraki"_s);
    m_dateButton = new QPushButton(column);
    m_dateButton->setObjectName(u"ReportDateButton"_s);
    styleStepButtons(m_prev, m_next);
    styleDateButton(m_dateButton);
    // Ignores the width of the text, so a long period cannot push the arrows apart or widen the
    // column; updateSettings shortens the text to fit.
    m_dateButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_dateButton, &QPushButton::clicked, this, &ReportsPage::pickDate);
    dateRow->addWidget(m_prev);
    dateRow->addWidget(m_dateButton, 1);
    dateRow->addWidget(m_next);
    col->addLayout(dateRow);

    // The empty string stands for "no unit chosen"; updateSettings passes the same value when
    // m_unit is empty.
    m_unitCard = new SelectorCard<QString>(
        u"BİRİM"_s, u"factory"_s, QString(), {}, [this](const QString& unit) { selectUnit(unit); }, column);
    col->addWidget(m_unitCard);

    m_timeBox = new QWidget(column);
    auto* timeLayout = new QVBoxLayout(m_timeBox);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(8);
    timeLayout->addWidget(caption(u"Zaman aralığı"_s, m_timeBox));
    auto* modeRow = new QWidget(m_timeBox);
    modeRow->setObjectName(u"ReportSegments"_s);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(3, 3, 3, 3);
    modeLayout->setSpacing(2);
    auto* modeGroup = new QButtonGroup(this);
    m_allDay = new QToolButton(modeRow);
    m_allDay->setText(u"Tüm gün"_s);
    m_byShift = new QToolButton(modeRow);
    m_byShift->setText(u"Vardiya"_s);
    for (QToolButton* b : {m_allDay, m_byShift}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        modeGroup->addButton(b);
        modeLayout->addWidget(b);
    }
    // The checked state after a click is only the button's own; updateSettings sets it again from
    // m_useShift.
    connect(m_allDay, &QToolButton::clicked, this, [this] { setUseShift(false); });
    connect(m_byShift, &QToolButton::clicked, this, [this] { setUseShift(true); });
    timeLayout->addWidget(modeRow);
    // Its values are positions in m_shifts, with -1 for none, so they hold only for the list they
    // were filled from.
    m_shiftCard = new SelectorCard<int>(
        u"VARDİYA"_s, u"schedule"_s, -1, {}, [this](const int& i) { selectShift(i); }, m_timeBox);
    timeLayout->addWidget(m_shiftCard);
    m_noShift = new QLabel(u"Bu tarihte tanımlı vardiya yok."_s, m_timeBox);
    m_noShift->setObjectName(u"ReportHint"_s);
    m_noShift->setWordWrap(true);
    timeLayout->addWidget(m_noShift);
    col->addWidget(m_timeBox);

    m_machineCard = new SelectorCard<QString>(
        u"MAKİNA"_s, u"precision_manufacturing"_s, QString(), {}, [this](const QString& m) { selectMachine(m); },
        column);
    col->addWidget(m_machineCard);

    m_thresholdBox = new QWidget(column);
    auto* thresholdLayout = new QVBoxLayout(m_thresholdBox);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    thresholdLayout->setSpacing(4);
    thresholdLayout->addWidget(caption(u"Hedef eşiği (%)"_s, m_thresholdBox));
    // Starts with the text of the state, "20" by default, so field and state agree before the
    // first update.
    m_thresholdEdit = new QLineEdit(m_threshold, m_thresholdBox);
    m_thresholdEdit->setObjectName(u"ReportThreshold"_s);
    m_thresholdEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes only from the user's typing, so the setText in updateSettings does not call
    // setThreshold back.
    connect(m_thresholdEdit, &QLineEdit::textEdited, this, &ReportsPage::setThreshold);
    thresholdLayout->addWidget(m_thresholdEdit);
    auto* thresholdHint = new QLabel(u"Hedef ile gerçekleşen arasındaki izinli fark"_s, m_thresholdBox);
    thresholdHint->setObjectName(u"ReportHint"_s);
    thresholdHint->setWordWrap(true);
    thresholdLayout->addWidget(thresholdHint);
    col->addWidget(m_thresholdBox);

    m_personBox = new QWidget(column);
    auto* personLayout = new QVBoxLayout(m_personBox);
    personLayout->setContentsMargins(0, 0, 0, 0);
    personLayout->setSpacing(8);
    m_personSearch = new QLineEdit(m_personBox);
    m_personSearch->setObjectName(u"ReportPersonSearch"_s);
    m_personSearch->setPlaceholderText(u"Ad veya sicil ara"_s);
    m_personSearch->setClearButtonEnabled(true);
    // textChanged, unlike the signal used for the threshold, also reports changes made by code.
    connect(m_personSearch, &QLineEdit::textChanged, this, &ReportsPage::setPersonQuery);
    personLayout->addWidget(m_personSearch);
    // Here the values are person ids, with -1 for no choice.
    m_personCard = new SelectorCard<qint64>(
        u"PERSONEL"_s, u"person"_s, -1, {}, [this](const qint64& id) { selectPerson(id); }, m_personBox);
    personLayout->addWidget(m_personCard);
    col->addWidget(m_personBox);
    // Takes up the free height, so the visible boxes stay together at the top when others are
    // hidden.
    col->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    // Only this area stretches; the divider and buttons added after it lie outside the scrolling
    // column and stay in view.
    panelLayout->addWidget(scroll, 1);

    auto* divider = new QFrame(m_panel);
    divider->setObjectName(u"ReportDivider"_s);
    divider->setFixedHeight(1);
    panelLayout->addWidget(divider);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_pdfButton = new QPushButton(u"PDF oluştur"_s, m_panel);
    m_pdfButton->setObjectName(u"ReportPdfButton"_s);
    m_excelButton = new QPushButton(u"Excel oluştur"_s, m_panel);
    m_excelButton->setObjectName(u"ReportExcelButton"_s);
    for (QPushButton* b : {m_pdfButton, m_excelButton}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b, 1);
    }
    // The output is looked up at the click from the current kind and period; a kind without a PDF
    // for that period does nothing. The task is not awaited here, and runBody turns away a click
    // that comes during another run.
    connect(m_pdfButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<ReportOutput> o = reportKinds()[m_kindIndex].outputs(m_period).pdf)
            run(*o);
    });
    connect(m_excelButton, &QPushButton::clicked, this, [this] {
        if (const std::optional<ReportOutput> o = reportKinds()[m_kindIndex].outputs(m_period).xlsx)
            run(*o);
    });
    panelLayout->addLayout(buttons);
    // One turning icon serves both run buttons, which is enough because only one output runs at a
    // time.
    m_runTurn = new TurningIcon(this);

    row->addWidget(m_panel);
    m_stack->addWidget(content);
    // Shows the spinner first, in line with m_loading starting as true.
    m_stack->setCurrentIndex(0);
}

// Sets the mark on each card anew, so the old selection is cleared without having to remember
// which it was.
void ReportsPage::updateCards()
{
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards[i])
            m_cards[i]->setSelected(i == m_kindIndex);
}

// Brings the whole panel in line with the state: what the kind needs is shown, the lists are
// refilled, and the run buttons follow outputs and m_running. It rewrites everything on each call,
// so a caller changes the state first and then calls this once. It relies on m_kindIndex being a
// valid index.
void ReportsPage::updateSettings()
{
    const ReportKind& kind = reportKinds()[m_kindIndex];
    const AppColors c = AppColors::of(this);
    m_kindIcon->setPixmap(materialIcon(kind.icon, c.primary, 20).pixmap(20, 20));
    m_kindTitle->setText(kind.title);
    m_kindDescription->setText(kind.description);

    // With a single period there is nothing to choose, so the row disappears.
    m_periodRow->setVisible(kind.periods.size() > 1);
    for (int i = 0; i < m_periodButtons.size(); ++i) {
        QToolButton* b = m_periodButtons[i];
        // For a kind with three periods, buttons 0 to 2 are relabelled and shown, and button 3 is
        // hidden.
        const bool used = i < kind.periods.size();
        b->setVisible(used);
        if (used) {
            b->setText(periodLabel(kind.periods[i].first));
            b->setChecked(kind.periods[i].first == m_period);
        }
    }

    const ReportOutputs outputs = kind.outputs(m_period);
    m_prev->setToolTip(previousTooltip(m_period));
    // The PDF's period decides the date text and the workbook's is used only when there is no PDF;
    // with neither, the plain date is shown.
    const std::optional<ReportOutput> shown = outputs.pdf ? outputs.pdf : outputs.xlsx;
    const QString text = shown ? periodText(*shown, m_date) : formatDmy(m_date);
    // Keeps 40 pixels of the button free but never cuts below 60: a width of 300 leaves 260 for
    // the text, a width of 80 leaves 60. The tooltip carries the text in full.
    m_dateButton->setText(
        m_dateButton->fontMetrics().elidedText(text, Qt::ElideRight, std::max(60, m_dateButton->width() - 40)));
    m_dateButton->setToolTip(text);

    m_unitCard->setVisible(kind.has(ReportNeed::unit));
    QList<SelectorItem<QString>> units;
    for (const QString& u : m_units)
        units.append({u, u, QString()});
    // The items go in before the value, so the value is set against the new list.
    m_unitCard->setItems(units);
    m_unitCard->setValue(m_unit.value_or(QString()));

    m_timeBox->setVisible(kind.has(ReportNeed::shift));
    // With no shifts for the date the switch is disabled, and the hint set further down says why.
    m_byShift->setEnabled(!m_shifts.isEmpty());
    m_allDay->setChecked(!m_useShift);
    m_byShift->setChecked(m_useShift);
    m_shiftCard->setVisible(m_useShift);
    QList<SelectorItem<int>> shifts;
    int shiftIndex = -1;
    for (int i = 0; i < m_shifts.size(); ++i) {
        const Shift& s = m_shifts[i];
        shifts.append({i, s.name + u"  ("_s + hhmm(s.startMinute) + u" – "_s + hhmm(s.endMinute) + u")"_s, QString()});
        // The first equal shift wins, so equal entries in the list do not move the selection. A
        // chosen shift that is not in the list leaves -1, shown as no choice.
        if (shiftIndex < 0 && m_shift && *m_shift == s)
            shiftIndex = i;
    }
    m_shiftCard->setItems(shifts);
    m_shiftCard->setValue(shiftIndex);
    m_noShift->setVisible(m_shifts.isEmpty());

    m_machineCard->setVisible(kind.has(ReportNeed::machine));
    QList<SelectorItem<QString>> machines;
    for (const QString& m : m_machines)
        machines.append({m, m, QString()});
    m_machineCard->setItems(machines);
    m_machineCard->setValue(m_machine.value_or(QString()));

    m_thresholdBox->setVisible(kind.has(ReportNeed::threshold));
    // Setting the text moves the cursor to the end and drops the undo history, so it is left alone
    // when it already matches, as it does while the user types.
    if (m_thresholdEdit->text() != m_threshold)
        m_thresholdEdit->setText(m_threshold);

    m_personBox->setVisible(kind.has(ReportNeed::person));
    QList<SelectorItem<qint64>> people;
    // The list follows the search text, and plugin searches the same list, so a person must be
    // listed here to be reported on.
    for (const Personel& p : matchingPeople())
        people.append({p.id.value_or(0), p.name, QString()});
    m_personCard->setItems(people);
    // The choice is passed on even when the search hides that person, so it is kept for when the
    // filter is widened again.
    m_personCard->setValue(m_personId.value_or(-1));

    m_pdfButton->setVisible(outputs.pdf.has_value());
    m_excelButton->setVisible(outputs.xlsx.has_value());
    // Any running output blocks both buttons, even if it belongs to a kind or period no longer
    // shown.
    const bool busy = m_running.has_value();
    m_pdfButton->setEnabled(!busy);
    m_excelButton->setEnabled(!busy);
    // The busy test is needed because two empty optionals compare equal: when idle, a kind without
    // a PDF would otherwise count as running one. If another kind or period is shown during a run,
    // neither comparison holds and no icon turns.
    const bool pdfRunning = busy && m_running == outputs.pdf;
    const bool xlsxRunning = busy && m_running == outputs.xlsx;
    // The running output's button turns in its icon's place: its words stay where they are.
    setIconBesideText(m_pdfButton,
                      pdfRunning ? m_runTurn->icon(c.primary)
                                 : materialIcon(u"picture_as_pdf"_s, busy ? c.mutedText : kPdfRed, 18));
    setIconBesideText(m_excelButton,
                      xlsxRunning ? m_runTurn->icon(c.primary)
                                  : materialIcon(u"table_view"_s, busy ? c.mutedText : kXlsxGreen, 18));
    // With no target, neither button has the turning icon; this also ends it after a run, once
    // m_running has been cleared.
    m_runTurn->setTarget(pdfRunning ? m_pdfButton : xlsxRunning ? m_excelButton : nullptr);
}

// Colours are written into style sheets and pixmaps, which do not follow a new palette by
// themselves, so they are made again here; the event then still goes to the base class.
void ReportsPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    PageFrame::changeEvent(event);
}

// Applies the present theme's colours to the whole page. The selectors rest on the object names
// given in buildView and caption; renaming one there without changing it here leaves that widget
// unstyled.
void ReportsPage::restyle()
{
    // These titles lie among the cards, outside m_panel, so the panel's sheet does not reach them
    // and each gets its own.
    for (QLabel* t : m_groupTitles)
        setThemedStyleSheet(
            t,
            u"color: @mutedText; font-size: 12px; font-weight: 700; letter-spacing: 0.8px; padding: 4px 2px 0 2px;"_s);
    // One sheet on the panel covers its descendants. The bare QLineEdit rules therefore apply to
    // both the threshold field and the person search.
    setThemedStyleSheet(
        m_panel,
        u"QWidget#ReportSettings { background: @surface; border: 1px solid @border; border-radius: 14px; }"
        "QLabel#ReportKindTitle { color: @text; font-size: 15px; font-weight: 700; }"
        "QLabel#ReportKindDescription, QLabel#ReportHint { color: @mutedText; font-size: 12px; }"
        "QLabel#ReportCaption { color: @mutedText; font-size: 11px; font-weight: 700; letter-spacing: 0.5px; }"
        "QFrame#ReportDivider { background: @border; }"
        "QWidget#ReportSegments { background: @pageBackground; border: 1px solid @border; border-radius: 9px; }"
        "QWidget#ReportSegments QToolButton { border: none; border-radius: 7px; padding: 6px 8px; color: @secondaryText; font-weight: 600; }"
        "QWidget#ReportSegments QToolButton:checked { background: @primary; color: @onPrimary; }"
        "QWidget#ReportSegments QToolButton:disabled { color: @mutedText; }"
        "QLineEdit { background: @pageBackground; color: @text; border: 1px solid @border; border-radius: 8px; padding: 7px 9px; }"
        "QLineEdit:focus { border-color: @primary; }"
        "QPushButton#ReportPdfButton, QPushButton#ReportExcelButton { background: @pageBackground; color: @text; border: 1px solid @border; border-radius: 9px; padding: 8px 10px; font-weight: 700; }"
        "QPushButton#ReportPdfButton:hover, QPushButton#ReportExcelButton:hover { border-color: @primary; }"
        "QPushButton#ReportPdfButton:disabled, QPushButton#ReportExcelButton:disabled { color: @mutedText; }"_s);
    setThemedStyleSheet(m_kindIcon, u"background: @primary/14; border-radius: 9px;"_s);
    // The cards get no sheet here, only a repaint; empty slots are skipped.
    for (ReportCard* card : m_cards)
        if (card)
            card->update();
    // Comes last because the kind's icon and the button icons are pixmaps drawn in fixed colours,
    // and only updateSettings draws them again.
    updateSettings();
}

} // namespace talvoro
