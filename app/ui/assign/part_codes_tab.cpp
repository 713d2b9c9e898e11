/*
 * Lists the part codes that match the search text and lets the user add, edit or delete them
 * according to their rights. showData rebuilds the filtered list from the page's shared data
 * together with a new grid configuration, whose callbacks look up that list by row number. The
 * constructor does not fill the grid, so showData has to run once before any rows appear. The
 * public edit, delete and menu methods wrap coroutine bodies in the page context's run; after a
 * change in the store, the bodies await the page's refresh instead of altering the shared part
 * list themselves.
 */
#include "ui/assign/part_codes_tab.h"

#include "data/parts_repository.h"
#include "data/session.h"
#include "ui/assign/assign_card.h"
#include "ui/parts/part_dialog.h"
#include "ui/theme.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// What the row menu can return; menuBody offers each value only with the matching right.
enum class PartAction { edit, remove, add };

} // namespace

PartCodesTab::PartCodesTab(PageContext context, AssignPageData* data, std::function<UiTask()> refresh, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_data(data), m_refresh(std::move(refresh))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(u"İş kodu veya tanımı ara"_s);
    addSearchIcon(m_search);
    m_search->setClearButtonEnabled(false);
    m_search->setMinimumHeight(36);
    connect(m_search, &QLineEdit::textChanged, this, &PartCodesTab::showData);
    column->addWidget(m_search);
    m_grid = new DataGrid;
    column->addWidget(m_grid, 1);

    QList<QWidget*> actions;
    // Without the right to append, no button is made and m_new stays null, so callers of
    // newButton() must expect that.
    if (m_context.session().isAllowed(Acl::kTagAppendPart)) {
        m_new = makeButton(u"Yeni İş Kodu"_s, u"add"_s, ButtonLook::filled);
        connect(m_new, &QPushButton::clicked, this, [this] { editPart(std::nullopt); });
        actions << m_new;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AssignCard(u"İş Kodları"_s, body, actions));
}

void PartCodesTab::selectRow(int row)
{
    // A row outside the filtered list leaves the selection as it was.
    if (row >= 0 && row < m_filtered.size())
        m_data->selectedPart = m_filtered[row].partId;
    // The config reads the selected part through a callback, so handing the same config back is
    // enough here; filtering and colours need no new pass.
    m_grid->setConfig(m_grid->config());
}

void PartCodesTab::showData()
{
    // The callbacks below call m_filtered.at(row) without a range check, so whoever changes this
    // list must also give the grid a config with the new row count, as is done here.
    m_filtered = filterParts(m_data->parts, m_search->text());
    m_machinesPerPart = machinesPerPart(m_data->machines);
    // The cells callback keeps its own copy of this map, so colours come from the parts as they
    // were at this call, until the next showData.
    const QHash<QString, Part> byId = m_data->partsById();
    const bool canEdit = m_context.session().isAllowed(Acl::kTagPartEditor);

    DataGridConfig config;
    config.columns = {{u"İş Kodu"_s, 3, false, {}},   {u"İş Tanımı"_s, 6, false, {}},
                      {u"Hedef (sn)"_s, 2, true, {}}, {u"Birim"_s, 2, false, {}},
                      {u"Hane"_s, 1, true, {}},       {u"Şu an çalıştığı makinalar"_s, 6, false, {}}};
    config.rowCount = int(m_filtered.size());
    config.cells = [this, byId](int row) {
        const Part& part = m_filtered.at(row);
        GridCell code(part.partId);
        const QColor colour = partColourOf(byId, part.partId);
        const QString id = part.partId;
        // Captures the colour and id by value, because painting can happen after the reference to
        // the part is gone.
        code.paint = [colour, id](QPainter& p, const QRectF& box, bool) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // A 10 by 10 marker centred on the row: its top is 5 above the centre. The text starts
            // 18 from the left, which leaves a gap of 8 after the marker.
            p.drawRoundedRect(QRectF(box.left(), box.center().y() - 5, 10, 10), 3, 3);
            p.setPen(AppColors::of().text);
            const QRectF text = box.adjusted(18, 0, 0, 0);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(id, Qt::ElideRight, int(text.width())));
            p.restore();
        };
        // A part that runs on no machine has no entry in the hash; value() then gives an empty
        // list and the cell stays blank.
        GridCell machines(m_machinesPerPart.value(part.partId).join(u", "_s));
        machines.color = AppColors::of().mutedText;
        return QList<GridCell>{code,
                               GridCell(part.text),
                               GridCell(oneDecimal(part.targetDuration)),
                               GridCell(part.countFormat.unit()),
                               GridCell(QString::number(part.countFormat.decimals())),
                               machines};
    };
    // Compares part ids, not row numbers, so the selection stays with its part when the search
    // text moves it to another row.
    config.selected = [this](int row) {
        return m_data->selectedPart == m_filtered.at(row).partId;
    };
    config.onTap = [this](int row) {
        selectRow(row);
    };
    // Without the editor right the callback stays unset and a double tap edits nothing.
    if (canEdit)
        config.onDoubleTap = [this](int row) {
            editPart(m_filtered.at(row));
        };
    config.onSecondaryTap = [this](int row, QPoint pos) {
        rowMenu(row, pos);
    };
    config.emptyText = u"Aramaya uyan iş kodu yok."_s;
    m_grid->setConfig(std::move(config));
}

QCoro::Task<void> PartCodesTab::editPart(std::optional<Part> part)
{
    return m_context.run(this, u"İş kodu açılamadı"_s, editBody(std::move(part)));
}

QCoro::Task<void> PartCodesTab::deletePart(Part part)
{
    return m_context.run(this, u"İş kodu silinemedi"_s, deleteBody(std::move(part)));
}

QCoro::Task<void> PartCodesTab::rowMenu(int row, QPoint globalPos)
{
    return m_context.run(this, {}, menuBody(row, globalPos));
}

// Takes the part by value: the coroutine outlives the call that started it, so a reference could
// dangle at the first wait.
UiTask PartCodesTab::editBody(std::optional<Part> part)
{
    const bool canDelete = m_context.session().isAllowed(Acl::kTagDeletePart);
    const bool changed = co_await showPartDialog(m_context, this, std::move(part), canDelete);
    if (changed)
        co_await m_refresh();
}

UiTask PartCodesTab::deleteBody(Part part)
{
    PartsRepository parts = m_context.repository<PartsRepository>();
    // The use check comes before the question, so the user is not asked to confirm a deletion that
    // would be refused anyway.
    const bool used = co_await parts.isUsed(part.partId);
    if (used) {
        m_context.showMessage(part.partId + u" iş kodu daha önce kullanılmış, silinemez."_s);
        co_return;
    }
    const QString question = u"Silmek istediğinizden emin misiniz?"_s;
    const bool yes = co_await askConfirm(this, u"Onay"_s, question, u"Evet"_s, true, u"Hayır"_s);
    if (!yes)
        co_return;
    // If the removal throws, the refresh is skipped and the exception goes on to run in
    // deletePart.
    co_await parts.remove(part);
    co_await m_refresh();
}

UiTask PartCodesTab::menuBody(int row, QPoint globalPos)
{
    if (row < 0 || row >= m_filtered.size())
        co_return;
    // A copy, because the search or a refresh can rebuild m_filtered while the menu is open, and
    // the row number might then mean another part.
    const Part part = m_filtered[row];
    selectRow(row);
    QList<AppMenuItem<PartAction>> items;
    if (m_context.session().isAllowed(Acl::kTagPartEditor))
        items << appMenuItem(u"İş kodunu düzenle"_s, PartAction::edit);
    if (m_context.session().isAllowed(Acl::kTagDeletePart))
        items << appMenuItem(u"Sil"_s, PartAction::remove);
    if (m_context.session().isAllowed(Acl::kTagAppendPart))
        items << appMenuItem(u"Yeni iş kodu ekle"_s, PartAction::add);
    if (items.isEmpty())
        co_return; // no right: no menu at all
    QWidget* top = window();
    // The menu is placed within the top-level window, so the global position is converted to that
    // window's coordinates.
    const QPoint at = top->mapFromGlobal(globalPos);
    const std::optional<PartAction> chosen = co_await showAppMenu(top, at, items);
    if (!chosen)
        co_return;
    // The chosen action is not awaited: it goes through its own run with its own failure text,
    // while the menu's run has an empty one.
    if (*chosen == PartAction::edit)
        editPart(part);
    else if (*chosen == PartAction::remove)
        deletePart(part);
    else
        editPart(std::nullopt);
}

} // namespace talvoro
