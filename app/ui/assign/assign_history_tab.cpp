#include "ui/assign/assign_history_tab.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/assign_history_text.h"
#include "ui/assign/assign_undo.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/screen_groups.h"
#include "ui/widgets/wrap_layout.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const int kDays[] = {1, 7, 30, 90};

QString dt(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

} // namespace

AssignHistoryTab::AssignHistoryTab(PageContext context, QList<std::pair<QString, QString>> machines, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_machines(std::move(machines)),
      m_writer(std::make_shared<AssignUndoWriter>(m_context.repository<AssignUndoWriter>())), m_allUsers(isManager()),
      m_serverTime(Clock::now())
{
    const AppColors colors = AppColors::of(this);
    m_refresh = new QToolButton;
    setThemedIcon(m_refresh, u"refresh"_s, u"@mutedText"_s, 20);
    m_refresh->setToolTip(u"Yenile"_s);
    styleIconButton(m_refresh);
    m_refresh->setCursor(Qt::PointingHandCursor);

    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* filterRow = new QWidget(body);
    auto* filters = new WrapLayout(filterRow, 12);
    filters->setCentred(true);
    m_period = new GroupChips({u"Bugün"_s, u"7 gün"_s, u"30 gün"_s, u"90 gün"_s}, 1, filterRow);
    filters->addWidget(m_period);
    m_machineCard = new SelectorCard<QString>(
        u"MAKİNA"_s, u"precision_manufacturing"_s, QString(), {},
        [this](const QString& id) { setMachineFilter(id.isEmpty() ? std::nullopt : std::optional<QString>(id)); },
        filterRow);
    m_machineCard->setFixedWidth(240);
    filters->addWidget(m_machineCard);
    m_own = new QPushButton(u"Yalnızca benim atamalarım"_s, filterRow);
    m_own->setCheckable(true);
    m_own->setVisible(isManager());
    filters->addWidget(m_own);
    v->addWidget(filterRow);

    m_grid = new DataGrid(body);
    v->addWidget(m_grid, 1);
    m_grid->view()->viewport()->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    auto* note = new QLabel(u"Geri alma yeni bir atama olarak kaydedilir; eski kayıtlarda (eski iş kodu yazılmamış) "
                            "geri alma yoktur."_s,
                            body);
    QFont nf = note->font();
    nf.setPixelSize(12);
    note->setFont(nf);
    note->setWordWrap(true);
    setThemedStyleSheet(note, u"color: @mutedText;"_s);
    v->addWidget(note);
    auto* card = new AssignCard(u"Atama Geçmişi"_s, body, {m_refresh}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    connect(m_period, &GroupChips::selected, this, [this](int i) { setDays(kDays[qBound(0, i, 3)]); });
    connect(m_own, &QPushButton::clicked, this, [this](bool on) { setAllUsers(!on); });
    setMachines(m_machines);
    // The cells carry the colours of the set they were built in; the page's reload after a change of set waits
    // while a dialog is open over it.
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] { rebuild(); });
    reload();
}

AssignHistoryTab::~AssignHistoryTab() = default;

bool AssignHistoryTab::isManager() const
{
    return m_context.session().rightsCode() == u"YONETICI"_s;
}

void AssignHistoryTab::setMachines(QList<std::pair<QString, QString>> machines)
{
    m_machines = std::move(machines);
    QList<SelectorItem<QString>> items{{QString(), u"Tüm makinalar"_s, QString()}};
    for (const auto& [id, text] : m_machines)
        items.append({id, text, QString()});
    m_machineCard->setItems(items);
    m_machineCard->setValue(m_machine.value_or(QString()));
}

QCoro::Task<void> AssignHistoryTab::reload()
{
    return m_context.run(this, {}, load());
}

void AssignHistoryTab::setDays(int days)
{
    m_days = days;
    for (int i = 0; i < 4; ++i)
        if (kDays[i] == days)
            m_period->setSelectedIndex(i);
    reload();
}

void AssignHistoryTab::setMachineFilter(std::optional<QString> machineId)
{
    m_machine = std::move(machineId);
    m_machineCard->setValue(m_machine.value_or(QString()));
    reload();
}

void AssignHistoryTab::setAllUsers(bool all)
{
    m_allUsers = all;
    m_own->setChecked(!all);
    reload();
}

void AssignHistoryTab::clearFilter()
{
    m_machine.reset();
    m_allUsers = isManager();
    m_days = 7;
    m_machineCard->setValue(QString());
    m_own->setChecked(!m_allUsers);
    m_period->setSelectedIndex(1);
    reload();
}

UiTask AssignHistoryTab::load()
{
    m_loading = true;
    m_error.reset();
    rebuild();
    AssignRepository repo = m_context.repository<AssignRepository>();
    const QString me = m_context.session().userName();
    try {
        const QDateTime server = co_await repo.serverNow();
        const QDateTime from = QDateTime(server.date(), QTime(0, 0)).addSecs(-qint64(m_days - 1) * 86400);
        const QDateTime to = server.addSecs(86400);
        // Only the user's own rows count against the row limit; the reversals by others come along so that the
        // undo links are those over everyone's rows.
        const std::optional<QString> machine = m_machine;
        AssignHistory all;
        if (m_allUsers)
            all = co_await repo.history(from, to, machine, std::nullopt);
        else
            all = co_await repo.userHistory(from, to, machine, me);
        m_serverTime = server;
        m_ops = visibleAssignOps(all, m_allUsers, me);
        m_truncated = historyRowCount(m_ops) >= kHistoryRowLimit;
        m_all = std::move(all);
        m_selected.reset();
    } catch (const std::exception& e) {
        m_error = u"Atama geçmişi alınamadı: "_s + friendlyError(e);
    }
    m_loading = false;
    ++m_loadsDone;
    rebuild();
    Q_EMIT loadFinished();
}

std::optional<QString> AssignHistoryTab::undoBlock(const AssignOp& op) const
{
    UndoRules rules{m_context.session().userName(), m_context.session().rightsCode(), m_serverTime, m_truncated,
                    m_ops.empty() ? nullptr : m_ops.back().get()};
    return assignUndoBlock(op, rules);
}

QString AssignHistoryTab::rangeText(int row) const
{
    return assignOpRange(*m_ops.at(size_t(row)));
}

QString AssignHistoryTab::describeText(int row) const
{
    const AssignOp& op = *m_ops.at(size_t(row));
    return (op.undoes ? u"Geri alma: "_s : QString()) + describeAssignOp(op);
}

void AssignHistoryTab::rebuild()
{
    const AppColors colors = AppColors::of(this);
    DataGridConfig c;
    c.rowHeight = 38;
    c.loading = m_loading;
    c.error = m_error;
    c.emptyText = u"Bu dönemde atama yok."_s;
    const bool filtered = m_machine || m_allUsers != isManager() || m_days != 7;
    if (filtered)
        c.onClearFilter = [this] {
            clearFilter();
        };
    c.rowCount = m_loading || m_error ? 0 : int(m_ops.size());
    c.cells = [this, colors](int row) {
        const AssignOp& op = *m_ops.at(size_t(row));
        GridCell what(describeText(row));
        what.tooltip = assignOpDetails(op);
        if (op.undoneBy) {
            what.color = colors.mutedText;
            what.paint = [text = what.text, colour = colors.mutedText](QPainter& p, const QRectF& box, bool) {
                QFont f = p.font();
                f.setStrikeOut(true);
                p.setFont(f);
                p.setPen(colour);
                p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                           QFontMetrics(f).elidedText(text, Qt::ElideRight, int(box.width())));
            };
        }
        GridCell action;
        const std::optional<QString> block = undoBlock(op);
        if (op.undoneBy) {
            action = GridCell(u"Geri alındı"_s);
            action.color = colors.mutedText;
            action.tooltip = block.value_or(QString());
        } else {
            action = GridCell(u"Geri al"_s);
            action.icon = u"undo"_s;
            if (block) {
                action.color = colors.mutedText;
                action.iconColor = colors.mutedText;
                action.tooltip = *block;
            } else {
                action.color = colors.primary;
                action.iconColor = colors.primary;
                action.bold = true;
            }
        }
        return QList<GridCell>{GridCell(dt(op.stamp)),      GridCell(op.userName),
                               GridCell(op.machineText),    what,
                               GridCell(assignOpRange(op)), action};
    };
    // The time, the range and the undo as wide as their widest cell; the user and the machine too, up to a share
    // each; the description takes the rest. Equal shares cut the machines while the range had room to spare.
    QList<int> widest(6, 0);
    for (int row = 0; row < c.rowCount; ++row) {
        const QList<GridCell> cells = c.cells(row);
        for (int i = 0; i < 6 && i < cells.size(); ++i)
            widest[i] = std::max(widest[i], gridCellWidth(m_grid, cells[i]));
    }
    const struct {
        QString label;
        int flex;
        int minWidth;
    } columns[] = {{u"Zaman"_s, 0, widest[0]},           {u"Kullanıcı"_s, 2, std::min(widest[1], 200)},
                   {u"Makina"_s, 3, std::min(widest[2], 300)}, {u"İşlem"_s, 9, 0},
                   {u"Aralık"_s, 0, widest[4]},          {QString(), 0, widest[5]}};
    for (const auto& [label, flex, minWidth] : columns) {
        GridColumn column;
        column.label = label;
        column.flex = flex;
        column.minWidth = minWidth;
        c.columns.append(column);
    }
    c.selected = [this](int row) {
        return m_selected == row;
    };
    c.onTap = [this](int row) {
        onTap(row);
    };
    m_grid->setConfig(c);
}

bool AssignHistoryTab::eventFilter(QObject* watched, QEvent* event)
{
    // The grid taps a row on a mouse release and on Enter or Space; only the release that makes the tap tells
    // where it landed. A key tap has no place: it selects the row and never undoes it.
    if (event->type() == QEvent::MouseButtonRelease)
        m_releaseX = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
        m_releaseX.reset();
    return QWidget::eventFilter(watched, event);
}

void AssignHistoryTab::onTap(int row)
{
    const std::optional<int> tapX = std::exchange(m_releaseX, std::nullopt);
    m_selected = row;
    rebuild();
    const GridLayout layout = m_grid->rowLayout();
    if (!tapX || layout.columns.isEmpty())
        return;
    const auto [x, width] = layout.columns.last();
    if (*tapX >= x && *tapX < x + width)
        undoRow(row);
}

namespace {
// Why the operation cannot be undone any more when another client has undone it since it was listed, or none.
QCoro::Task<std::optional<QString>> undoneSince(AssignRepository repo, AssignOp op, QDateTime serverTime)
{
    const AssignHistory later = co_await repo.history(op.stamp, serverTime.addSecs(86400), op.machineId, std::nullopt);
    for (const std::shared_ptr<AssignOp>& stored : later) {
        if (stored->userName == op.userName && stored->stamp == op.stamp && stored->undoneBy)
            co_return assignUndoBlock(*stored, UndoRules{});
    }
    co_return std::nullopt;
}
} // namespace

QCoro::Task<void> AssignHistoryTab::undoRow(int row)
{
    return m_context.run(this, u"Geri alınamadı"_s, undoTask(row));
}

UiTask AssignHistoryTab::undoTask(int row)
{
    // A second press while an undo asks or writes (a double click while the server is slow to answer) would ask
    // again and write the reversal twice.
    if (m_undoing || row < 0 || row >= int(m_ops.size()))
        co_return;
    const std::shared_ptr<AssignOp> op = m_ops.at(size_t(row));
    if (op->undoneBy || undoBlock(*op))
        co_return;
    AssignRepository repo = m_context.repository<AssignRepository>();
    const std::shared_ptr<AssignUndoWriter> writer = m_writer;
    std::optional<QString> block;
    std::optional<QString> undoneMeanwhile;
    QString notice;
    bool done = false;
    m_undoing = true;
    try {
        // The tab may have been loaded before midnight: the rights window is checked against the server's clock now.
        const QDateTime server = co_await repo.serverNow();
        m_serverTime = server;
        block = undoBlock(*op);
        // Another client may have undone it since the list was read: a second reversal would stand in the log as an
        // operation of its own, offered for undo, that puts the first one back.
        if (!block)
            undoneMeanwhile = co_await undoneSince(repo, *op, server);
        if (!block && !undoneMeanwhile) {
            QList<AssignOp> list;
            list.append(*op);
            done = co_await undoAssignOps(this, m_context, writer, list, &notice);
        }
    } catch (const std::exception&) {
        m_undoing = false;
        throw;
    }
    m_undoing = false;
    if (block) {
        rebuild();
        m_context.showMessage(*block);
        co_return;
    }
    if (undoneMeanwhile) {
        // The list then shows the log as it is.
        co_await load();
        m_context.showMessage(*undoneMeanwhile);
        co_return;
    }
    // A reversal that was written but not recomputed changes the list too, and so does a refusal that says the
    // operation has been undone meanwhile: the list is read again when it can be read at all (after a cut connection
    // a reload would only fail and hide why the undo stopped). The undo's notice comes last.
    const bool ran = !notice.isEmpty(); // the undo was confirmed and went to the server
    const bool wrote = done || (ran && writer->account().mayHaveWritten());
    if (wrote && (done || m_context.connected()))
        Q_EMIT changed();
    if (done || (ran && m_context.connected()))
        co_await load();
    if (!notice.isEmpty())
        m_context.showMessage(notice);
    Q_EMIT undoFinished();
}

} // namespace talvoro
