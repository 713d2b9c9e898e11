/*
 * Finds a page, machine, person or part from one typed query and hands the picked hit back to the
 * caller. The dialog starts with the page hits alone, and a coroutine then loads the database hits
 * and puts them behind the pages. Typing, arrow keys and the end of the load all lead to
 * refresh(), which filters the whole list again and refills the widget. Row numbers in the list
 * therefore equal positions in matches(), and choose() relies on that. showQuickSearch() wraps the
 * dialog for callers that only want the result.
 */
#include "ui/shell/quick_search.h"

#include "core/friendly_error.h"
#include "core/turkish.h"
#include "data/session.h"
#include "ui/app_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>


using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QList<QuickResult> quickPageHits(const QList<QPair<QString, QString>>& pages)
{
    QList<QuickResult> hits;
    for (const auto& [name, label] : pages)
        hits.append(QuickResult{QuickKind::page, name, label, u"Ekran"_s});
    return hits;
}

QuickResult quickMachineHit(const RowValues& row)
{
    return QuickResult{QuickKind::machine, row.str(u"MACHINEID"_s), row.str(u"MACHINETEXT"_s),
                       u"Makina • "_s + row.str(u"MACHINETYPE"_s)};
}

QuickResult quickPersonHit(const RowValues& row)
{
    // A null column is left out with its separator: a null GOREV and a SICILNO of 123 give
    // "Personel • 123".
    QStringList parts{u"Personel"_s};
    for (const QString& column : {u"GOREV"_s, u"SICILNO"_s})
        if (!row.isNull(column))
            parts << row.str(column);
    return QuickResult{QuickKind::person, row.str(u"PERSONELID"_s), row.str(u"ADSOYAD"_s), parts.join(u" • "_s)};
}

// The part id serves as both key and label; the part text goes into the subtitle, where the search
// finds it too.
QuickResult quickPartHit(const RowValues& row)
{
    return QuickResult{QuickKind::part, row.str(u"PARTID"_s), row.str(u"PARTID"_s),
                       u"İş kodu • "_s + row.str(u"PARTTEXT"_s)};
}

// Keeps the order of the input, without ranking. The limit applies to a search only; a blank
// query, spaces included, lists all pages.
QList<QuickResult> quickMatches(const QList<QuickResult>& all, const QString& query)
{
    // No search lists the pages only; a search finds pages, machines, people and parts alike.
    const bool blank = query.trimmed().isEmpty();
    QList<QuickResult> out;
    for (const QuickResult& hit : all) {
        if (blank) {
            if (hit.kind == QuickKind::page)
                out.append(hit);
            continue;
        }
        if (matchesSearch(query, {hit.label, hit.subtitle})) {
            out.append(hit);
            // The cut falls in list order: with a limit of 40, a query that fits 30 machines and
            // 20 people, and no page, shows the 30 machines and the first 10 people.
            if (out.size() == kQuickSearchLimit)
                break;
        }
    }
    return out;
}

namespace {
QList<QuickResult> hitsOf(const Rows& rows, QuickResult (*make)(const RowValues&))
{
    QList<QuickResult> hits;
    hits.reserve(rows.size());
    for (const RowValues& row : rows)
        hits.append(make(row));
    return hits;
}

} // namespace

// Runs the three queries one after the other. An error in any of them discards the hits gathered
// so far. The repository is held by reference across the waits, so the caller must keep it alive
// until the end, as load() does with its local one.
QCoro::Task<QList<QuickResult>> loadQuickHits(QuickSearchRepository& repository, AclSqlList machineTypes)
{
    QList<QuickResult> hits;
    const Rows machines = co_await repository.machines(std::move(machineTypes));
    hits += hitsOf(machines, &quickMachineHit);
    const Rows persons = co_await repository.people();
    hits += hitsOf(persons, &quickPersonHit);
    const Rows parts = co_await repository.parts();
    hits += hitsOf(parts, &quickPartHit);
    co_return hits;
}

namespace {

QString kindIcon(QuickKind kind)
{
    switch (kind) {
    case QuickKind::page:
        return u"dashboard"_s;
    case QuickKind::machine:
        return u"precision_manufacturing"_s;
    case QuickKind::person:
        return u"badge"_s;
    case QuickKind::part:
        return u"list"_s;
    }
    return {};
}

// Item data that refresh() writes and HitDelegate reads; the numbers lie above Qt::UserRole so
// they don't collide with Qt's own roles.
constexpr int kLabelRole = Qt::UserRole + 1;
constexpr int kSubtitleRole = Qt::UserRole + 2;
constexpr int kKindRole = Qt::UserRole + 3;

// Dense two-line rows: icon, label in semi-bold, subtitle on one line.
class HitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, 48}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppColors c = AppColors::of(option.widget);
        // The view uses one painter for its rows, so pen, brush, font and render hint are put back
        // at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        if (option.state & QStyle::State_Selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(AppColors::withOpacity(c.primary, 0.12));
            p->drawRoundedRect(r, 8, 8);
        }
        const QIcon icon = materialIcon(kindIcon(QuickKind(index.data(kKindRole).toInt())), c.primary, 20);
        icon.paint(p, QRect(r.left() + 10, r.center().y() - 10, 20, 20));
        QFont f = option.font;
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(c.text);
        // The left inset of 42 is the 10 before the icon, its 20 and a gap of 12. A 48 high row
        // leaves 36 here, so label and subtitle get 18 each.
        const QRect text = r.adjusted(42, 4, -10, -4);
        const QFontMetrics fm(f);
        p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(index.data(kLabelRole).toString(), Qt::ElideRight, text.width()));
        const QFont small = scaledFont(option.font, 0.88);
        p->setFont(small);
        p->setPen(c.mutedText);
        p->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, text.width()));
        p->restore();
    }
};

} // namespace

QuickSearchDialog::QuickSearchDialog(PageContext context, QList<QPair<QString, QString>> pages, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)), m_all(quickPageHits(pages)),
      m_machineTypes(m_context.session().aclSectionSqlList())
{
    // Marks where the pages end in m_all; finishLoad() keeps this front part and replaces the
    // rest.
    m_pageCount = int(m_all.size());
    setObjectName(u"QuickSearchDialog"_s);
    returnFocusOnClose(this);
    setModal(true);
    setFixedSize(560, 460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(hint());
    addSearchIcon(m_field, 20);
    m_field->setMinimumHeight(40);
    row->addWidget(m_field, 1);
    m_ring = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    m_ring->setRange(0, 0);
    m_ring->setFixedSize(60, 6);
    m_ring->setTextVisible(false);
    row->addWidget(m_ring);
    column->addLayout(row);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setWordWrap(true);
    setThemedStyleSheet(m_errorLabel, u"color: @error;"_s);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    m_list = new QListWidget(this);
    // The view doesn't take ownership of a delegate, so the list is made its parent.
    m_list->setItemDelegate(new HitDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // The focus stays in the search field, and eventFilter() moves the selection from there.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(u"QListWidget { background: transparent; }"_s);
    column->addWidget(m_list, 1);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(m_empty, u"color: @mutedText;"_s);
    column->addWidget(m_empty, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    setThemedStyleSheet(divider, u"color: @border;"_s);
    column->addWidget(divider);
    auto* help = new QLabel(u"↑ ↓ seç  •  Enter aç  •  Esc kapat"_s, this);
    QFont hf = help->font();
    hf.setPixelSize(12);
    help->setFont(hf);
    setThemedStyleSheet(help, u"color: @mutedText;"_s);
    column->addWidget(help);

    // A new query selects the first hit again, since the old position would point at an unrelated
    // one.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        m_selected = 0;
        refresh();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    m_field->installEventFilter(this);
    m_field->setFocus();
    refresh();
    // Started last, when the widgets that refresh() touches exist and the pages are already
    // listed.
    m_context.run(this, {}, load());
}

// After a failed load m_loading is false as well, so an empty list says "no result" below the
// error line.
QString QuickSearchDialog::emptyText() const
{
    return m_loading ? u"Liste yükleniyor…"_s : u"Sonuç yok."_s;
}

// Both outcomes are carried out of the try block, so the one check of m_closed below covers
// success and failure.
UiTask QuickSearchDialog::load()
{
    QString failure;
    QList<QuickResult> loaded;
    try {
        QuickSearchRepository repository = m_context.repository<QuickSearchRepository>();
        loaded = co_await loadQuickHits(repository, m_machineTypes);
    } catch (const std::exception& e) {
        failure = u"Arama listesi yüklenemedi: "_s + friendlyError(e);
    }
    // A load that finishes after the dialog was closed is dropped.
    if (m_closed)
        co_return;
    if (!failure.isEmpty())
        failLoad(failure);
    else
        finishLoad(std::move(loaded));
}

// Accepting and rejecting both pass through here, which makes it the one place to mark the dialog
// as closed for load().
void QuickSearchDialog::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

// The loaded hits go behind the pages, so page matches keep their positions and a selection made
// during the load stays on the same hit.
void QuickSearchDialog::finishLoad(QList<QuickResult> loaded)
{
    m_all = m_all.mid(0, m_pageCount) + loaded;
    m_loading = false;
    refresh();
}

// The page hits stay in m_all and can still be searched and opened.
void QuickSearchDialog::failLoad(const QString& text)
{
    m_error = text;
    m_loading = false;
    refresh();
}

void QuickSearchDialog::refresh()
{
    const QList<QuickResult> hits = matches();
    // The empty case is split off because std::clamp needs an upper bound not below the lower one,
    // and size - 1 would be -1. A position of 7 with 3 hits becomes 2.
    m_selected = hits.isEmpty() ? 0 : std::clamp(m_selected, 0, int(hits.size()) - 1);
    m_list->clear();
    for (const QuickResult& hit : hits) {
        // Passing the list as parent appends the item and gives it to the list, which deletes it
        // in clear().
        auto* item = new QListWidgetItem(hit.label, m_list);
        item->setData(kLabelRole, hit.label);
        item->setData(kSubtitleRole, hit.subtitle);
        item->setData(kKindRole, int(hit.kind));
    }
    if (!hits.isEmpty()) {
        m_list->setCurrentRow(m_selected);
        m_list->scrollToItem(m_list->currentItem());
    }
    m_list->setVisible(!hits.isEmpty());
    m_empty->setVisible(hits.isEmpty());
    m_empty->setText(emptyText());
    m_ring->setVisible(m_loading);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_errorLabel->setText(m_error);
}

// Filters with the same m_all and m_query as the last refresh(), so the position means the visible
// row. Without hits Enter does nothing and the dialog stays open.
void QuickSearchDialog::choose(int position)
{
    const QList<QuickResult> hits = matches();
    if (hits.isEmpty())
        return;
    m_chosen = hits.at(std::clamp(position, 0, int(hits.size()) - 1));
    accept();
}

// Takes the arrow and Enter keys before the line edit sees them; returning true swallows them,
// while other keys go on to the field as typing.
bool QuickSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int count = int(matches().size());
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // The selection stops at both ends instead of wrapping: with 5 hits, Down on position
            // 4 stays on 4. Without hits the upper bound is held at 0.
            m_selected = std::clamp(m_selected + (key->key() == Qt::Key_Down ? 1 : -1), 0, std::max(0, count - 1));
            refresh();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_selected);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QuickResult>> showQuickSearch(QWidget* parent, PageContext context,
                                                        QList<QPair<QString, QString>> pages)
{
    DialogHandle<QuickSearchDialog> dialog(new QuickSearchDialog(std::move(context), std::move(pages), parent));
    if (parent) {
        // Above the middle of the window.
        const QRect area = parent->window()->geometry();
        // 280 is half the dialog's width. 330 is half its height, 230, plus 100 to sit above the
        // middle: a 900 high window gives 450 - 330 = 120, while a 600 high one would give -30 and
        // gets 40.
        dialog->move(area.center().x() - 280, area.top() + std::max(40, area.height() / 2 - 330));
    }
    co_await openAndWait(dialog.get());
    std::optional<QuickResult> chosen;
    // The handle is tested again because the dialog may be gone after the wait; the answer is then
    // none.
    if (dialog)
        chosen = dialog->chosen();
    co_return chosen;
}

} // namespace talvoro
