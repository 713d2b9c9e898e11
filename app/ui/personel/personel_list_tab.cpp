/*
 * Lists the persons with a search and an inactive switch, and lets the user add, edit, activate or
 * deactivate them. The tab keeps the persons and open plans from the last setData; new data, a
 * filter change or a palette change leads to rebuild, which throws the rows away and derives them
 * again from these members. Adding and editing go through the dialog, which writes the person
 * itself and records that it tried, and the tab then awaits the reload callback. A status change
 * is written straight from the tab, with the person's id in m_changing meanwhile so that rebuilt
 * rows show it as under way.
 */
#include "ui/personel/personel_list_tab.h"

#include "ui/ui_task.h"
#include "data/session.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/live_spinner.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/toggle_switch.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Turns a blank field into "no value", so an optional property is stored as absent and not as an
// empty string: " 12 " gives "12", while three spaces give nullopt.
std::optional<QString> textOf(const QLineEdit* field)
{
    const QString t = field->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Adds the caption above its field to the given layout, which may be a column not yet attached to
// the dialog; the widgets therefore get their parent explicitly. The buddy link ties the caption
// to the field for keyboard and accessibility use.
QLineEdit* labelledField(const QString& label, const QString& text, int maxLength, QVBoxLayout* into, QWidget* parent)
{
    auto* caption = new QLabel(label, parent);
    caption->setStyleSheet(u"font-size: 12px; font-weight: 600;"_s);
    auto* field = new QLineEdit(text, parent);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(34);
    caption->setBuddy(field);
    into->addWidget(caption);
    into->addWidget(field);
    return field;
}

// Stores the person; a registry number held by another person is refused in its own words.
QCoro::Task<void> storePerson(PersonelRepository repo, Personel person, QString user)
{
    // The parameters are taken by value because they must live in the coroutine frame across the
    // suspension; references to the caller's locals could dangle by then.
    try {
        co_await repo.save(person, user);
    } catch (const std::exception& e) {
        if (PersonelRepository::isDuplicate(e))
            throw WriteRefused(u"Bu sicil numarası başka bir personelde kayıtlı."_s);
        // A bare throw passes on the same exception object, so its real type survives for whoever
        // handles it further up.
        throw;
    }
}

// A person's line: a tap anywhere but on its buttons edits the person.
class PersonRow : public QFrame {
public:
    PersonRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the row, so dragging off the row before
        // letting go cancels it. Clicks on the buttons are taken by the buttons and don't arrive
        // here.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// ---- the person dialog ----

PersonelDialog::PersonelDialog(PageContext context, QStringList units, std::optional<Personel> person, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_units(std::move(units)), m_person(std::move(person))
{
    setObjectName(u"PersonelDialog"_s);
    setNoticeWhenGone(m_context.messages());
    // No person means a new one: the same form starts empty, and saveBody later leaves the id
    // unset.
    const QString title = m_person ? u"Personeli düzenle"_s : u"Yeni personel"_s;
    setWindowTitle(title);
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(6);
    auto* head = new QLabel(title, this);
    setThemedStyleSheet(head, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(head);
    layout->addSpacing(6);

    m_name = labelledField(u"Ad Soyad *"_s, m_person ? m_person->name : QString(), 100, layout, this);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    m_sicil =
        labelledField(u"Sicil No"_s, m_person ? m_person->sicilNo.value_or(QString()) : QString(), 30, left, this);
    m_gorev = labelledField(u"Görev"_s, m_person ? m_person->gorev.value_or(QString()) : QString(), 50, right, this);
    pair->addLayout(left, 1);
    pair->addLayout(right, 1);
    layout->addLayout(pair);
    layout->addSpacing(6);

    // The unit is optional, so nullopt is a choice of its own and stands first in the list. m_type
    // holds the selection from here on; saveBody reads it and not the card.
    m_type = m_person ? m_person->machineType : std::nullopt;
    QList<SelectorItem<std::optional<QString>>> items{{std::nullopt, u"Seçilmedi"_s, {}}};
    for (const QString& unit : unitItems())
        items.append({unit, unit, {}});
    m_unit = new SelectorCard<std::optional<QString>>(
        u"BİRİM"_s, u"factory"_s, m_type, items, [this](const std::optional<QString>& v) { setUnit(v); }, this);
    layout->addWidget(m_unit);
    layout->addSpacing(6);
    m_note = labelledField(u"Açıklama"_s, m_person ? m_person->note.value_or(QString()) : QString(), 255, layout, this);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    setThemedStyleSheet(m_error, u"font-weight: 600; color: @error;"_s);
    m_error->hide();
    layout->addSpacing(4);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_cancel->setFlat(true);
    m_save = filledButton(u"Kaydet"_s, this);
    // As the default button it also answers Enter pressed in one of the text fields.
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_name->setFocus();
}

// Adds the person's present unit when the given list lacks it, so that editing someone doesn't
// lose a unit that is no longer offered. With units B, A, B and a person in C the result is A, B,
// C. The order is by character code, not by the rules of a language.
QStringList PersonelDialog::unitItems() const
{
    QStringList units = m_units;
    if (m_person && m_person->machineType && !units.contains(*m_person->machineType))
        units << *m_person->machineType;
    units.removeDuplicates();
    std::sort(units.begin(), units.end());
    return units;
}

// Keeps the stored choice and the card in step, whether the call comes from the card's callback or
// from code.
void PersonelDialog::setUnit(std::optional<QString> unit)
{
    m_type = std::move(unit);
    m_unit->setValue(m_type);
}

QCoro::Task<void> PersonelDialog::save()
{
    return m_context.run(this, QString(), saveBody());
}

// Locks the inputs and both buttons while the write runs, so neither a second save nor a cancel
// can be started from them and the fields keep showing what is being written. It has to be called
// with false again before a failed dialog can be used for another try.
void PersonelDialog::setSaving(bool saving)
{
    m_saving = saving;
    setBusy(saving);
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_sicil, m_gorev, m_note, m_unit, m_cancel, m_save})
        w->setEnabled(!saving);
}

// Passing nullopt clears the text and hides the label, so an earlier failure doesn't stay in sight
// during the next try.
void PersonelDialog::showError(const std::optional<QString>& text)
{
    m_error->setText(text.value_or(QString()));
    m_error->setVisible(text.has_value());
}

// Checks the name, locks the form, collects the fields into a person, writes it through
// storePerson and then either closes or shows the failure. saveFinished is also emitted when the
// name is refused, so a listener hears of that attempt too.
UiTask PersonelDialog::saveBody()
{
    const QString name = m_name->text().trimmed();
    // The name is tested after trimming, so spaces alone count as empty; nothing has been locked
    // or marked as tried at this point.
    if (name.isEmpty()) {
        showError(u"Ad Soyad boş olamaz."_s);
        Q_EMIT saveFinished();
        co_return;
    }
    showError(std::nullopt);
    setSaving(true);
    Personel person;
    // The id decides between the two uses of the dialog: an edited person keeps theirs, a new one
    // has none.
    person.id = m_person ? m_person->id : std::nullopt;
    person.name = name;
    person.sicilNo = textOf(m_sicil);
    person.gorev = textOf(m_gorev);
    person.note = textOf(m_note);
    person.machineType = m_type;
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    const QString failed = u"Kaydedilemedi"_s;
    // Marked before the write is awaited, so the flag is set whatever the outcome. editBody reads
    // it after the dialog ends to decide on a reload.
    markWriteTried();
    // Told in the shell's notice when the dialog went meanwhile (its page closed as the connection dropped).
    QCoro::Task<std::optional<WriteFailure>> saving =
        tryWrite(storePerson(repo, person, m_context.session().userName()), failed, this, &m_context.messages());
    const std::optional<WriteFailure> failure = co_await saving;
    // Unlocked before the outcome is looked at, so after a failure the fields are usable again
    // with the input unchanged.
    setSaving(false);
    showError(failure ? std::optional<QString>(failure->text) : std::nullopt);
    Q_EMIT saveFinished();
    if (!failure)
        accept();
    else
        closeIfMayStand(*failure);
}

// ---- the list tab ----

PersonelListTab::PersonelListTab(PageContext context, QStringList units, Reload reload, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_units(std::move(units)), m_reload(std::move(reload))
{
    setObjectName(u"PersonelListTab"_s);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(8, 4, 8, 8);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(m_rows);
    m_panel = new PersonelPanel(QString(), m_scroll, this);

    m_search = new QLineEdit;
    m_search->setFixedWidth(220);
    m_search->setPlaceholderText(u"Ad, sicil veya görev ara"_s);
    m_search->setClearButtonEnabled(true);
    addSearchIcon(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &PersonelListTab::setSearch);
    auto* inactiveLabel = new QLabel(u"Pasifler"_s);
    m_inactive = new ToggleSwitch;
    m_inactive->setAccessibleName(u"Pasifler"_s);
    inactiveLabel->setBuddy(m_inactive);
    connect(m_inactive, &QCheckBox::toggled, this, &PersonelListTab::setShowInactive);
    m_new = filledButton(u"Yeni personel"_s, this);
    setThemedIcon(m_new, u"person_add"_s, u"@onPrimary"_s, 18);
    for (QWidget* tool : std::initializer_list<QWidget*>{m_search, m_new})
        tool->setFixedHeight(PersonelPanel::kToolHeight);
    connect(m_new, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    m_panel->tools()->addWidget(m_search);
    m_panel->tools()->addWidget(inactiveLabel);
    m_panel->tools()->addWidget(m_inactive);
    m_panel->tools()->addWidget(m_new);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_panel);
    // Must come last, as it uses the panel and the rows' layout built above. With no data yet it
    // shows "Personel yok." and a count of 0.
    rebuild();
}

// Both lists are replaced before the one rebuild, because the rows match plans to persons by id.
// The search text and the switch are kept.
void PersonelListTab::setData(QList<Personel> persons, QList<PersonelPlan> openPlans)
{
    m_persons = std::move(persons);
    m_openPlans = std::move(openPlans);
    rebuild();
}

void PersonelListTab::setSearch(const QString& text)
{
    m_searchText = text.trimmed();
    rebuild();
}

// Serves both the switch and callers in code. Called from code with a differing value, setChecked
// emits toggled and enters this method again; that inner call finds the switch already equal,
// which ends the recursion.
void PersonelListTab::setShowInactive(bool on)
{
    m_showInactive = on;
    if (m_inactive->isChecked() != on)
        m_inactive->setChecked(on);
    rebuild();
}

void PersonelListTab::reset()
{
    // The field's own text is tested as well, since spaces alone leave m_searchText empty while
    // the field still isn't.
    if (m_searchText.isEmpty() && m_search->text().isEmpty() && !m_showInactive)
        return;
    {
        // With the signals blocked, clearing the two controls doesn't run setSearch and
        // setShowInactive, each with a rebuild of its own. The members are therefore set by hand
        // below and one rebuild follows.
        const QSignalBlocker blockSearch(m_search);
        const QSignalBlocker blockSwitch(m_inactive);
        m_search->clear();
        m_inactive->setChecked(false);
    }
    m_searchText.clear();
    m_showInactive = false;
    rebuild();
}

QString PersonelListTab::panelTitle() const
{
    return m_panel->title();
}

// The index counts the shown rows, not the persons given to setData; one out of range gives an
// empty string.
QString PersonelListTab::detailText(int index) const
{
    return m_details.value(index);
}

// Gives one entry per open plan in the order of the plans, so a machine with two plans appears
// twice. toggleBody relies on this when it takes the size as the number of open plans.
QStringList PersonelListTab::openMachinesOf(qint64 personId) const
{
    QStringList out;
    for (const PersonelPlan& plan : m_openPlans)
        if (plan.personelId == personId)
            out << plan.machineText;
    return out;
}

void PersonelListTab::rebuild()
{
    // Counts over the whole list and not the filtered one: of three persons with one inactive the
    // title says 2, whatever is being searched.
    const qsizetype active =
        std::count_if(m_persons.cbegin(), m_persons.cend(), [](const Personel& p) { return p.active; });
    m_panel->setTitle(u"Personel Listesi  (%1 aktif)"_s.arg(active));
    // Later, not at once: a row's own button may be the one whose click rebuilds the list. Out of the tree at once,
    // so lookups see only the new rows.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller, so it is deleted here. The closing
        // stretch is an item without a widget and needs nothing more.
        delete item;
    }
    // The old label was among the widgets just released, so the pointer must not outlive this
    // point.
    m_empty = nullptr;
    m_shown.clear();
    m_details.clear();
    for (const Personel& p : m_persons)
        if (personel::personShown(p, m_searchText, m_showInactive))
            m_shown.append(p);
    if (m_shown.isEmpty()) {
        m_empty = new QLabel(u"Personel yok."_s);
        m_empty->setAlignment(Qt::AlignCenter);
        setThemedStyleSheet(m_empty, u"color: @mutedText;"_s);
        m_rowsLayout->addWidget(m_empty, 1);
        return;
    }
    // Separators go between rows and not before the first, so three rows get two lines.
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            setThemedStyleSheet(line, u"color: @gridLine;"_s);
            m_rowsLayout->addWidget(line);
        }
        m_rowsLayout->addWidget(rowOf(m_shown[i]));
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread out.
    m_rowsLayout->addStretch(1);
}

QWidget* PersonelListTab::rowOf(const Personel& person)
{
    const AppColors c = AppColors::of(this);
    // The row's callbacks hold their own copy of the person, because m_shown is cleared and
    // refilled by a rebuild while an old row may still await deletion.
    auto* row = new PersonRow([this, person] { edit(person); }, m_rows);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 8, 6, 8);
    h->setSpacing(12);
    h->addWidget(new Initials(person.name, 32, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The row keeps the list's width, so its buttons stay in sight: a long name or line ends in an ellipsis, whole
    // as its tooltip.
    auto* name = new ElidedLabel(person.name, row);
    setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
    QStringList parts;
    if (person.sicilNo)
        parts << u"Sicil "_s + *person.sicilNo;
    if (person.gorev)
        parts << *person.gorev;
    if (person.machineType)
        parts << *person.machineType;
    // The detail line ends in one of three ways: the change under way, then "Pasif", then the
    // machines of the open plans. An active operator with number 12 and two plans reads "Sicil 12
    // •  Operatör  •  M1, M2".
    const bool changing = person.id && m_changing.contains(*person.id);
    if (changing) {
        parts << (person.active ? u"Pasif yapılıyor…"_s : u"Aktif yapılıyor…"_s);
    } else if (!person.active) {
        parts << u"Pasif"_s;
    } else {
        const QStringList machines = person.id ? openMachinesOf(*person.id) : QStringList();
        if (!machines.isEmpty())
            parts << machines.join(u", "_s);
    }
    const QString detail = parts.join(u"  •  "_s);
    // Appended in call order, so rebuild must call this method once per shown person and in the
    // order of m_shown for detailText to match the rows.
    m_details << detail;
    auto* sub = new ElidedLabel(detail, row);
    setThemedStyleSheet(sub, u"font-size: 12px; color: @mutedText;"_s);
    texts->addWidget(name);
    texts->addWidget(sub);
    // Without a line under it the name stands alone, on the avatar's centre line.
    sub->setVisible(!detail.isEmpty());
    h->addLayout(texts, 1);

    auto* editButton = new QToolButton(row);
    editButton->setObjectName(u"editPerson"_s);
    editButton->setToolTip(u"Düzenle"_s);
    setThemedIcon(editButton, u"edit"_s, u"@mutedText"_s, 20);
    styleIconButton(editButton);
    connect(editButton, &QToolButton::clicked, this, [this, person] { edit(person); });
    auto* status = new QToolButton(row);
    status->setObjectName(u"togglePerson"_s);
    status->setToolTip(person.active ? u"Pasif yap"_s : u"Aktif yap"_s);
    setThemedIcon(status, person.active ? u"person_off"_s : u"person"_s, u"@mutedText"_s, 20);
    styleIconButton(status);
    connect(status, &QToolButton::clicked, this, [this, person] { toggle(person); });
    h->addWidget(editButton);
    if (changing) {
        // In the status button's place while its change is written; the row takes no clicks meanwhile.
        status->hide();
        auto* spinner = new LiveSpinner(row, 16);
        spinner->setObjectName(u"personChanging"_s);
        // The spinner takes the size the hidden button would have, so the edit button beside it
        // doesn't shift when the change starts or ends.
        spinner->setFixedSize(status->sizeHint());
        h->addWidget(spinner);
        editButton->setEnabled(false);
        // Disabling the row also keeps mouse events from it, so a tap can't open the dialog during
        // the write.
        row->setEnabled(false);
    } else {
        h->addWidget(status);
    }
    if (!person.active) {
        // Dims the row as a whole, buttons included, though they still work; the row takes
        // ownership of the effect.
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(0.5);
        row->setGraphicsEffect(fade);
    }
    return row;
}

QCoro::Task<void> PersonelListTab::edit(std::optional<Personel> person)
{
    return m_context.run(this, QString(), editBody(std::move(person)));
}

QCoro::Task<void> PersonelListTab::toggle(Personel person)
{
    return m_context.run(this, QString(), toggleBody(std::move(person)));
}

UiTask PersonelListTab::editBody(std::optional<Personel> person)
{
    // The handle is tested again after the wait, since the dialog may be gone by then and
    // writeTried must not be read from a deleted one.
    DialogHandle<PersonelDialog> dialog(new PersonelDialog(m_context, m_units, std::move(person), this));
    co_await openAndWait(dialog.get());
    // Also after a failed save: it may have stored the person all the same, or another client changed the list.
    if (dialog && dialog->writeTried())
        co_await m_reload();
    Q_EMIT changeFinished();
}

UiTask PersonelListTab::toggleBody(Personel person)
{
    if (!person.id)
        co_return;
    // Only deactivating asks first, naming the person and passing the number of open plans;
    // activating goes straight to the write. A "Hayır" leaves everything as it was but still
    // reports the end through changeFinished.
    if (person.active) {
        const qsizetype open = openMachinesOf(*person.id).size();
        const bool yes = co_await askConfirm(this, QString(), personel::deactivateQuestion(person.name, open),
                                             u"Pasif yap"_s, false, u"Hayır"_s);
        if (!yes) {
            Q_EMIT changeFinished();
            co_return;
        }
    }
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    // The new state is the opposite of the one the clicked row was built with; it isn't read again
    // from the store. The user name is taken here, after the question has been answered.
    QCoro::Task<void> change = fillFailureTold(
        repo.setActive(*person.id, !person.active, m_context.session().userName()), &m_context.messages());
    // The write may wait behind a plan fill for up to half a minute: the row says that it is under way.
    m_changing.insert(*person.id);
    rebuild();
    // The failure is held back so that the mark is removed and the row gets its buttons again on
    // either outcome; only then is it thrown on to the caller.
    std::exception_ptr failure;
    try {
        co_await runChange(m_context, u"Durum değiştirilemedi"_s, std::move(change), m_reload);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    m_changing.remove(*person.id);
    rebuild();
    if (failure)
        std::rethrow_exception(failure);
    Q_EMIT changeFinished();
}

void PersonelListTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Rows read the theme while they are built, so a palette change needs new ones. The rebuild is
    // handed to runDeferredOnce instead of taking the child widgets apart inside the event
    // handler.
    if (event->type() == QEvent::PaletteChange)
        runDeferredOnce(this, "restylePending", [this] { rebuild(); });
}

} // namespace talvoro
