/*
 * Lets the user maintain lookup lists: a dialog edits one entry, a panel shows one list with its
 * rows, and a tab sets three panels side by side. A panel reads its list through the repository
 * into m_items and rebuilds its rows from m_items and m_error. Adding or tapping a row opens the
 * dialog, which checks the input and then passes the entry to a writer supplied by the panel.
 * Deleting skips the dialog and goes from the panel to the repository after a question. Once a
 * write has been tried, the panel reads the list again, so the rows follow the database and not
 * the typed values.
 */
#include "ui/settings/lists_tab.h"

#include "core/friendly_error.h"
#include "ui/settings/screen_machines.h"
#include "ui/settings/settings_logic.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/confirm_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// --- dialog -------------------------------------------------------------------------------------------------

LookupDialog::LookupDialog(LookupList list, std::optional<LookupItem> entry, int nextOrder, QStringList takenNames,
                           QWidget* parent)
    : AppDialog(parent), m_list(std::move(list)), m_entry(entry), m_taken(std::move(takenNames))
{
    setObjectName(u"LookupDialog"_s);
    const QString title = entry ? u"Düzenle"_s : u"Yeni kayıt"_s;
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, this);
    setThemedStyleSheet(heading, u"font-size: 16px; font-weight: 600; color: @text;"_s);
    layout->addWidget(heading);
    const QString labelStyle = u"font-size: 12px; font-weight: 600; color: @mutedText;"_s;
    auto* nameLabel = new QLabel(u"Ad"_s, this);
    setThemedStyleSheet(nameLabel, labelStyle);
    layout->addWidget(nameLabel);
    m_name = new QLineEdit(entry ? entry->name : QString(), this);
    m_name->setObjectName(u"name"_s);
    m_name->setMaxLength(m_list.maxLength);
    m_name->setFixedWidth(320);
    m_name->setMinimumHeight(36);
    nameLabel->setBuddy(m_name);
    layout->addWidget(m_name);
    auto* orderLabel = new QLabel(u"Sıra"_s, this);
    setThemedStyleSheet(orderLabel, labelStyle);
    layout->addWidget(orderLabel);
    m_order = new QLineEdit(QString::number(entry ? entry->order : nextOrder), this);
    m_order->setObjectName(u"order"_s);
    m_order->setMinimumHeight(36);
    m_order->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An empty text and a lone minus get through this pattern too, since it has to allow
    // half-typed numbers. So save() still puts the text through lookupEntryError() before it
    // converts it.
    m_order->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^-?[0-9]*$"_s), m_order));
    orderLabel->setBuddy(m_order);
    layout->addWidget(m_order);
    // Without decimals in the list the box is never made and m_decimals stays null, which is why
    // its later uses test the pointer first.
    if (m_list.hasDecimals) {
        layout->addSpacing(12);
        auto* decLabel = new QLabel(u"Ondalık hane"_s, this);
        setThemedStyleSheet(decLabel, labelStyle);
        layout->addWidget(decLabel);
        m_decimals = new QComboBox(this);
        for (int d = 0; d <= 4; ++d)
            m_decimals->addItem(QString::number(d), d);
        // The items run from 0 to 4 in order, so the number of decimals is also the index. The
        // clamp keeps other stored values on an existing item: 6 selects 4, and -1 selects 0.
        m_decimals->setCurrentIndex(std::clamp(entry ? entry->decimals : 0, 0, 4));
        decLabel->setBuddy(m_decimals);
        layout->addWidget(m_decimals);
    }
    m_error = new QLabel(this);
    m_error->setObjectName(u"error"_s);
    m_error->setWordWrap(true);
    setThemedStyleSheet(m_error, u"color: @error; padding-top: 12px;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_cancel->setFlat(true);
    m_ok = new QPushButton(u"Kaydet"_s, this);
    m_ok->setObjectName(u"save"_s);
    m_ok->setDefault(true); // Enter in either field saves
    styleFilledButton(m_ok); // the program's one filled look, as high as "Vazgeç"
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &LookupDialog::save);
    m_name->setFocus();
}

QString LookupDialog::error() const
{
    // Asks for the label's own hidden flag. isVisible() would also be false while the dialog
    // itself is not on screen, and a problem already set would be missed.
    return m_error->isHidden() ? QString() : m_error->text();
}

void LookupDialog::save()
{
    // A second call during a running write, by Enter or from code, must not replace m_result or
    // start another write.
    if (busy())
        return;
    const QString name = m_name->text().trimmed();
    const QString order = m_order->text().trimmed();
    // m_taken lacks the edited entry's own name, so saving under an unchanged name does not count
    // as a duplicate.
    if (const auto problem = lookupEntryError(name, order, m_taken)) {
        showProblem(*problem);
        return;
    }
    // The conversion leans on the check above, as toLongLong() gives 0 for a text it cannot read.
    // The result is set before the question below, which quotes the new name from it.
    m_result = LookupItem{name, int(order.toLongLong()), m_decimals ? m_decimals->currentData().toInt() : 0, 0};
    // Only a changed name of a used entry needs the question. With 12 uses, a new order number
    // alone is stored at once, while a new name asks first. A new entry has no m_entry and goes
    // straight to store().
    if (m_entry && name != m_entry->name && m_entry->used > 0)
        runUi(this, nullptr, QString(), renameAfterAsking());
    else
        store();
}

// Declining leaves the dialog open with the typed input. m_result is then set but was never
// accepted, and the next save() overwrites it.
UiTask LookupDialog::renameAfterAsking()
{
    // The three values go into a single arg() call, which fills the places in one pass. With
    // chained calls, a name that contains "%2" would itself be filled in.
    const QString message = u"\"%1\" %2 kayıtta kullanılıyor. Bu kayıtlar da \"%3\" olarak değişecek."_s.arg(
        m_entry->name, QString::number(m_entry->used), m_result->name);
    const bool confirmed = co_await confirmRisky(this, u"Adı değiştir"_s, message, u"Değiştir"_s);
    if (confirmed)
        store();
}

// Both ways out of save() end here with m_result set; without it the dereference would be invalid.
void LookupDialog::store()
{
    writeOrAccept(m_writer, *m_result); // the result is read by the opener only once accepted
}

// Takes nullopt as "no problem": the text is emptied and the line hidden, which is also what
// error() goes by.
void LookupDialog::showProblem(const std::optional<QString>& problem)
{
    m_error->setText(problem.value_or(QString()));
    m_error->setVisible(problem.has_value());
    // A refusal may take two lines or more: shown after the dialog took its size, it would be cut.
    adjustSize();
}

// writeFailed() is passed on as it is, so a state without a failure also clears the line of an
// earlier one.
void LookupDialog::writeStateChanged()
{
    showProblem(writeFailed());
    // The fields are locked together with the buttons, so during a write the screen keeps showing
    // the values that were handed to the writer.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_order, m_ok, m_cancel})
        w->setEnabled(!busy());
    if (m_decimals)
        m_decimals->setEnabled(!busy());
}

// --- panel --------------------------------------------------------------------------------------------------

LookupPanel::LookupPanel(PageContext context, LookupList list, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_list(std::move(list))
{
    setObjectName(u"LookupPanel:"_s + m_list.table);
    const AppColors c = AppColors::of(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = new QToolButton(this);
    add->setObjectName(u"new"_s);
    styleIconButton(add);
    setThemedIcon(add, u"add"_s, u"@primary"_s, 20);
    add->setToolTip(u"Yeni"_s);
    connect(add, &QToolButton::clicked, this, [this] { edit(std::nullopt); });
    // scrollingList() supplies m_rows and m_body. redraw() uses both, so the panel has to be built
    // before it is called.
    layout->addWidget(new SettingsPanel(m_list.title, scrollingList(m_rows, m_body, this), add, this));
    // Nothing has been read yet, so this shows the loading note until loadTask() draws again.
    redraw();
    load();
}

QCoro::Task<void> LookupPanel::load()
{
    return m_context.run(this, {}, loadTask());
}

QCoro::Task<void> LookupPanel::edit(std::optional<LookupItem> entry)
{
    return m_context.run(this, {}, editTask(std::move(entry)));
}

QCoro::Task<void> LookupPanel::remove(const LookupItem& entry)
{
    return m_context.run(this, {}, removeTask(entry));
}

// Replaces m_items only after a successful read. On failure the earlier entries stay in memory,
// but redraw() shows the error in their place until a later read clears it.
UiTask LookupPanel::loadTask()
{
    LookupRepository repo = m_context.repository<LookupRepository>();
    const LookupList list = m_list;
    try {
        QList<LookupItem> items = co_await repo.items(list);
        m_items = std::move(items);
        m_error.clear();
    } catch (const std::exception& e) {
        m_error = friendlyError(e);
    }
    redraw();
}

namespace {
// Takes its arguments by value, so they live in the coroutine's own frame while the repository
// works. An update finds its row by the old name from `entry`, because `item` may already carry
// the new one; no `entry` means an insert.
QCoro::Task<void> storeLookup(LookupRepository repo, LookupList list, std::optional<LookupItem> entry, LookupItem item)
{
    if (entry)
        co_await repo.update(list, entry->name, item);
    else
        co_await repo.insert(list, item);
}
} // namespace

UiTask LookupPanel::editTask(std::optional<LookupItem> entry)
{
    // Before the first successful read this is an empty list, so no name counts as taken and the
    // next order is worked out from no entries.
    const QList<LookupItem> items = m_items.value_or(QList<LookupItem>());
    QStringList taken;
    // Collects the names the dialog must refuse. With "A" and "B" in the list, editing "B" gives
    // only "A", while a new entry gets both.
    for (const LookupItem& item : items)
        if (!entry || item.name != entry->name)
            taken << item.name;
    const int next = nextLookupOrder(items);
    DialogHandle<LookupDialog> dialog(new LookupDialog(m_list, entry, next, taken, this));
    // The dialog writes and stays open when that fails, so the typed entry is not lost.
    // A failure reads as the tab's notice did: the friendly text alone.
    dialog->setWriter({[context = m_context, list = m_list, entry](const LookupItem& item) {
                           // The writer captures copies and not the panel, so a write under way
                           // does not depend on the panel still being there.
                           return storeLookup(context.repository<LookupRepository>(), list, entry, item);
                       },
                       QString()});
    dialog->setNoticeWhenGone(m_context.messages());
    co_await openAndWait(dialog.get());
    // The handle is tested first, because the dialog may be gone after the wait. A dialog left
    // without trying a write changed nothing, so the list is not read again.
    if (dialog && dialog->writeTried()) // stored, or the user left after a failure
        co_await loadTask();
}

// Takes the entry by value because the coroutine goes on after the call returns, and a redraw
// meanwhile may remove the row whose lambda held the item.
UiTask LookupPanel::removeTask(LookupItem entry)
{
    // A used entry is refused before any statement is sent; the delete counts again, as records may have come in
    // since the list was read.
    if (entry.used > 0) {
        m_context.showMessage(lookupInUseText(entry.name, entry.used));
        co_return;
    }
    const bool confirmed =
        co_await confirmRisky(this, u"Sil"_s, u"\"%1\" listeden silinecek."_s.arg(entry.name), u"Sil"_s);
    if (!confirmed)
        co_return;
    LookupRepository repo = m_context.repository<LookupRepository>();
    const LookupList list = m_list;
    // The friendly text alone, also when the tab went meanwhile (its page closed as the connection dropped). The list
    // is read again either way: a refusal brings the count of now.
    QCoro::Task<bool> removing = writeAndTell(repo.remove(list, entry.name), QString(), &m_context.messages());
    co_await removing;
    co_await loadTask();
}

void LookupPanel::redraw()
{
    const AppColors c = AppColors::of(this);
    clearRows(m_rows);
    // The order of the cases matters: an error hides entries read earlier, and a missing m_items
    // means "not read yet", which differs from a list that was read and is empty.
    if (!m_error.isEmpty()) {
        m_rows->addWidget(centredNote(m_error, m_body));
    } else if (!m_items) {
        m_rows->addWidget(centredNote(u"Yükleniyor..."_s, m_body));
    } else if (m_items->isEmpty()) {
        m_rows->addWidget(centredNote(u"Liste boş."_s, m_body));
    } else {
        for (const LookupItem& item : std::as_const(*m_items)) {
            // Each row's lambdas hold their own copy of the item, so they do not point into
            // m_items, which the next read replaces.
            auto* row = new TapRow([this, item] { edit(item); }, m_body);
            row->setObjectName(u"entry:"_s + item.name);
            row->setCursor(Qt::PointingHandCursor);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(6, 4, 4, 4);
            auto* order = new QLabel(QString::number(item.order), row);
            order->setFixedWidth(36);
            setThemedStyleSheet(order, u"color: @mutedText;"_s);
            layout->addWidget(order);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* name = new QLabel(item.name, row);
            setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
            texts->addWidget(name);
            QString detail = QString::number(item.used) + u" kayıtta kullanılıyor"_s;
            // An entry with 2 decimals and 5 uses reads "2 ondalık  •  5 kayıtta kullanılıyor";
            // lists without decimals show only the part on uses.
            if (m_list.hasDecimals)
                detail = QString::number(item.decimals) + u" ondalık  •  "_s + detail;
            auto* sub = new QLabel(detail, row);
            sub->setObjectName(u"detail"_s);
            setThemedStyleSheet(sub, u"font-size: 12px; color: @mutedText;"_s);
            texts->addWidget(sub);
            layout->addLayout(texts, 1);
            auto* del = new QToolButton(row);
            del->setObjectName(u"delete"_s);
            styleIconButton(del);
            setThemedIcon(del, u"delete"_s, u"@danger"_s, 20);
            del->setToolTip(u"Sil"_s);
            connect(del, &QToolButton::clicked, this, [this, item] { remove(item); });
            layout->addWidget(del);
            m_rows->addWidget(row);
        }
    }
    // Takes up the spare height, so that a short list stays at the top.
    m_rows->addStretch(1);
}

// --- tab ----------------------------------------------------------------------------------------------------

ListsTab::ListsTab(PageContext context, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"ListsTab"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    // This order fixes the index for panel(): 0 gives the stop reasons, 1 the scrap reasons and 2
    // the units.
    const QList<LookupList> lists{LookupList::stopReasons(), LookupList::scrapReasons(), LookupList::units()};
    for (const LookupList& list : lists) {
        auto* panel = new LookupPanel(context, list, this);
        m_panels << panel;
        row->addWidget(panel, 1);
    }
}

} // namespace talvoro
