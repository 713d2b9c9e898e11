/*
 * Draws the dialog from its members. Three rebuild methods throw away and recreate the rows of the
 * part list, the recent parts and the history, while redraw updates the fixed widgets in place and
 * can be called as often as the state changes. A click on a part flows back through selectPart.
 * redraw also decides when the dialog is fitted to its form again, by comparing a short text of
 * the state with the one last fitted.
 */
#include "ui/assign/assign_dialog.h"

#include "ui/assign/assign_card.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// What the assignment dialog shows: the part list, the recent parts, the machine's history and every state of
// the form, drawn again from the dialog's state after each change.

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QString dmyHm(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm"_s);
}

} // namespace

// Rows are plain widgets set on list items, and the chosen tint and mark are fixed when a row is
// made, so a new choice shows after another rebuild.
void AssignDialog::rebuildPartList()
{
    m_list->clear();
    const QList<Part> shown = filterParts(m_parts, m_search->text());
    for (const Part& p : shown) {
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, 36));
        const bool chosen = m_part && m_part->partId == p.partId;
        QWidget* row = partListRow(m_list, chosen);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 0, 10, 0);
        h->setSpacing(8);
        h->addWidget(swatch(partQColor(p.colour, p.partId), row));
        auto* id = new QLabel(row);
        id->setFixedWidth(130);
        QFont f = id->font();
        f.setWeight(QFont::DemiBold);
        id->setFont(f);
        // The label may be cut to 130 pixels; the full id goes into Qt::UserRole below, and that
        // is what a click selects.
        id->setText(id->fontMetrics().elidedText(p.partId, Qt::ElideRight, 130));
        h->addWidget(id);
        auto* text = new QLabel(row);
        setThemedStyleSheet(text, u"color: @secondaryText;"_s);
        text->setText(p.text);
        text->setMinimumWidth(10);
        h->addWidget(text, 1);
        if (chosen)
            h->addWidget(chosenMark(row));
        m_list->setItemWidget(item, row);
        item->setData(Qt::UserRole, p.partId);
    }
    // This runs on each rebuild, so the former connection goes first; after three rebuilds one
    // click would otherwise call selectPart three times.
    disconnect(m_list, &QListWidget::itemClicked, this, nullptr);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!busy())
            selectPart(item->data(Qt::UserRole).toString());
    });
    m_noMatch->setVisible(shown.isEmpty());
    m_list->setVisible(!shown.isEmpty());
}

void AssignDialog::rebuildRecent()
{
    // Deleting a chip also removes its item from the layout, so the loop below is left with the
    // caption and the stretch; the stretch has no widget, and deleting null does nothing.
    qDeleteAll(m_recentChips);
    m_recentChips.clear();
    auto* layout = static_cast<QHBoxLayout*>(m_recentRow->layout());
    while (layout->count() > 0)
        delete layout->takeAt(0)->widget();
    // Keeps the order of m_recent and passes over ids that m_parts does not hold. The pointers
    // reach into m_parts and serve within this call; the click handler gets its own copy of the
    // id.
    QList<const Part*> recent;
    for (const QString& id : m_recent)
        for (const Part& p : m_parts)
            if (p.partId == id)
                recent << &p;
    m_recentRow->setVisible(!recent.isEmpty());
    if (recent.isEmpty())
        return;
    layout->addWidget(mutedText(u"Son kullanılan:"_s, m_recentRow));
    for (const Part* p : recent) {
        auto* b = new QPushButton(p->partId, m_recentRow);
        QPixmap px(10, 10);
        px.fill(partQColor(p->colour, p->partId));
        b->setIcon(QIcon(px));
        b->setAutoDefault(false);
        const QString id = p->partId;
        connect(b, &QPushButton::clicked, this, [this, id] { selectPart(id); });
        layout->addWidget(b);
        m_recentChips << b;
    }
    layout->addStretch();
}

// The first state that applies wins: an error, then no value yet (loading), then an empty list,
// then the rows. A dialog without the history box has nothing to do here.
void AssignDialog::rebuildHistory()
{
    if (!m_historyBox)
        return;
    while (m_historyBox->count() > 0) {
        QLayoutItem* item = m_historyBox->takeAt(0);
        delete item->widget();
        delete item;
    }
    // A stretch above and below holds the single line in the middle of the box.
    auto centred = [this](QLabel* label) {
        label->setAlignment(Qt::AlignCenter);
        m_historyBox->addStretch();
        m_historyBox->addWidget(label);
        m_historyBox->addStretch();
    };
    QWidget* parent = m_historyBox->parentWidget();
    if (m_historyError) {
        auto* l = new QLabel(*m_historyError, parent);
        l->setWordWrap(true);
        l->setContentsMargins(12, 12, 12, 12);
        setThemedStyleSheet(l, u"color: @error;"_s);
        centred(l);
        return;
    }
    if (!m_history) {
        centred(mutedText(u"Yükleniyor..."_s, parent, 13));
        return;
    }
    if (m_history->isEmpty()) {
        centred(mutedText(u"Bu sürede iş kaydı yok."_s, parent, 13));
        return;
    }
    for (const PartRun& r : *m_history) {
        const Part* part = nullptr;
        for (const Part& p : m_parts)
            if (p.partId == r.partId)
                part = &p;
        auto* row = new QWidget(parent);
        row->setFixedHeight(36);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        // A run whose part is not in m_parts still gets a colour, worked out from its id without a
        // stored one, and an empty description.
        h->addWidget(swatch(partQColor(part ? part->colour : std::nullopt, r.partId), row));
        auto* when = mutedText(dmyHm(r.start), row);
        // mutedText wraps by default; in a row 36 high the time must stay on one line.
        when->setWordWrap(false);
        when->setFixedWidth(112);
        h->addWidget(when);
        auto* label = new QLabel(row);
        label->setFixedWidth(96);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        label->setText(label->fontMetrics().elidedText(runLabel(r), Qt::ElideRight, 96));
        h->addWidget(label);
        auto* text = new QLabel(part ? part->text : QString(), row);
        setThemedStyleSheet(text, u"color: @secondaryText;"_s);
        text->setMinimumWidth(10);
        h->addWidget(text, 1);
        m_historyBox->addWidget(row);
    }
    m_historyBox->addStretch();
}

void AssignDialog::redraw()
{
    const bool isBusy = busy();
    const AssignMode m = mode();
    m_search->setEnabled(!isBusy);
    m_list->setEnabled(!isBusy);
    for (QPushButton* b : std::as_const(m_recentChips))
        b->setEnabled(!isBusy);

    m_presetRow->setVisible(m != AssignMode::segment);
    for (int i = 0; i < m_presetButtons.size(); ++i) {
        // The button's index is the preset's value, so m_presetButtons must be in the order of the
        // AssignPreset enumerators.
        const auto p = AssignPreset(i);
        QPushButton* b = m_presetButtons[i];
        b->setText(presetLabel(p, m_shiftStart));
        // The shift preset needs a shift start; beyond that each preset waits for the server's
        // time.
        const bool offered = p != AssignPreset::shift || m_shiftStart.has_value();
        b->setEnabled(offered && !isBusy && m_serverTime.has_value());
        b->setChecked(p == m_preset);
    }
    m_rangeRow->setVisible(m == AssignMode::range);
    for (RangeField* f : {m_startField, m_endField}) {
        f->edit()->setEnabled(!isBusy);
        f->calendarButton()->setEnabled(!isBusy);
    }
    m_coeffRow->setVisible(m == AssignMode::active);
    m_coeffField->setEnabled(!isBusy);
    m_coeffError->setVisible(!parseCoeff(m_coeffField->text()));

    const PreviewText pt = previewText();
    m_previewText->setText(pt.text);
    // Room for a line per machine, and in a range for the lines about coefficients and hours and a wrapped one too,
    // from the opening: the summary that comes with a part or a range takes no new height.
    const int previewLines = int(m_targets.size()) + (m == AssignMode::active ? 0 : 4);
    // Three machines reserve three lines in active mode and seven in the other modes.
    m_previewText->setMinimumHeight(previewLines * m_previewText->fontMetrics().lineSpacing());
    // The style sheets below select by this name, which keeps border and background off the labels
    // inside the box.
    m_previewBox->setObjectName(u"previewBox"_s);
    // A change to come is highlighted in the key colour; only a range that cannot be used reads as an error.
    const bool refused = pt.highlighted && m == AssignMode::range && rangeError().has_value();
    const QString role = refused ? u"@danger"_s : u"@primary"_s;
    setThemedStyleSheet(m_previewBox,
                        pt.highlighted ? u"#previewBox { background: %1/12; border: 1px solid %1/50;"
                                         " border-radius: 8px; }"_s.arg(role)
                                       : u"#previewBox { background: @overlay/5; border: 1px solid @border;"
                                         " border-radius: 8px; }"_s);
    setThemedPixmap(m_previewIcon, pt.highlighted ? u"info"_s : u"visibility"_s,
                    pt.highlighted ? role : u"@secondaryText"_s, 18);

    m_alsoRow->setVisible(m == AssignMode::range && m_part.has_value());
    // In a range its line is there before a part is chosen.
    if (QSizePolicy also = m_alsoRow->sizePolicy(); also.retainSizeWhenHidden() != (m == AssignMode::range)) {
        also.setRetainSizeWhenHidden(m == AssignMode::range);
        m_alsoRow->setSizePolicy(also);
    }
    if (m_part) {
        // setChecked would emit toggled as if the user had ticked the box; the blocker keeps a
        // redraw from looking like a choice.
        const QSignalBlocker block(m_alsoBox);
        m_alsoBox->setText(u"Makinanın aktif işi de "_s + m_part->partId + u" olsun"_s);
        m_alsoBox->setChecked(m_alsoActive);
    }
    m_alsoBox->setEnabled(!isBusy);

    const bool editable = canEditNote();
    // Read-only rather than disabled when a part is chosen but its note may not be edited, so the
    // text can still be read and selected.
    m_note->setEnabled(m_part.has_value() && !isBusy);
    m_note->setReadOnly(!editable);
    if (!m_part)
        m_note->setPlaceholderText(u"Önce iş kodunu seçin."_s);
    else if (editable)
        m_note->setPlaceholderText(m_part->partId + u" iş koduyla ilgili açıklama"_s);
    else
        m_note->setPlaceholderText(u"Bu iş kodu için not yok."_s);
    m_noteCount->setVisible(editable);
    // Counts the text as typed, with the blanks at both ends that are trimmed on saving.
    m_noteCount->setText(QString::number(m_note->toPlainText().size()) + u" / "_s + QString::number(kNoteLimit));
    m_saveNote->setVisible(editable && noteChanged());
    m_saveNote->setEnabled(!isBusy);

    // Refreshed before its settled state is read, by the recompute lines here and by the state
    // text at the end.
    m_runFailure.refresh(m_error, m_writer->pending(), m_writer->hoursLeft());
    m_recompute.show(m_progress, m_error, m_runFailure.settled());
    m_cancel->setEnabled(!isBusy);
    m_run->setText(actionLabel());
    m_run->setEnabled(canRun());

    // The whole state the form shows: its mode, loaded or not, a run under way, a failure and its line. A new one
    // fits the dialog to the form, lower too; typing and choosing within one state move neither it nor its buttons.
    const QString state = u"%1 %2 %3 %4 "_s.arg(int(m))
                              .arg(int(m_initialized))
                              .arg(int(m_progress.has_value()))
                              .arg(int(m_runFailure.settled()))
        + m_error.value_or(QString());
    // Progress enters the text as present or absent, so a step from 0.2 to 0.6 changes nothing
    // here, while the first report or a new error message asks for a new fit.
    if (state != m_fittedState) {
        m_fittedState = state;
        fitToFormLater(this, m_formScroll);
    }
}

} // namespace talvoro
