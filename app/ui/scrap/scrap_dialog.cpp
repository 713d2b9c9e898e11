#include "ui/scrap/scrap_dialog.h"

#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A line in the colour of a role ("@mutedText", "@error").
QLabel* lineLabel(QWidget* parent, const QString& role)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setThemedStyleSheet(label, u"color: %1;"_s.arg(role));
    return label;
}

} // namespace

ScrapDialog::ScrapDialog(QList<PartDay> parts, QList<Shift> shifts, QStringList reasons,
                         std::function<CountFormat(const QString&)> format, std::optional<ScrapEntry> editing,
                         QWidget* parent)
    : AppDialog(parent), m_parts(std::move(parts)), m_shifts(std::move(shifts)), m_reasons(std::move(reasons)),
      m_format(std::move(format)), m_editing(std::move(editing))
{
    Q_ASSERT(!m_parts.isEmpty());
    setWindowTitle(m_editing ? u"Fireyi düzenle"_s : u"Fire ekle"_s);
    if (m_editing) {
        m_partId = m_editing->partId;
        m_shift = m_editing->shiftName;
        m_reason = m_editing->reason;
    } else {
        m_partId = m_parts.first().partId;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(windowTitle(), this));

    QList<SelectorItem<QString>> partItems;
    for (const PartDay& p : m_parts) {
        const CountFormat f = m_format(p.partId);
        partItems.append({p.partId, p.partText.isEmpty() ? p.partId : p.partId + u"  "_s + p.partText,
                          m_editing ? QString() : f.withUnit(p.total())});
    }
    std::function<void(const QString&)> onPart;
    if (!m_editing)
        onPart = [this](const QString& id) {
            choosePart(id);
        };
    m_partCard = new SelectorCard<QString>(u"İŞ KODU"_s, u"inventory_2"_s, m_partId, partItems, onPart, this);
    m_partCard->setEnabled(!m_editing);
    layout->addWidget(m_partCard);

    QList<SelectorItem<std::optional<QString>>> shiftItems;
    if (!m_editing)
        shiftItems.append({std::nullopt, u"Günlük (üretime göre bölünür)"_s, {}});
    for (const Shift& s : m_shifts)
        shiftItems.append({s.name, s.name, shiftSpanText(s)});
    std::function<void(const std::optional<QString>&)> onShift;
    if (!m_editing)
        onShift = [this](const std::optional<QString>& s) {
            chooseShift(s);
        };
    m_shiftCard =
        new SelectorCard<std::optional<QString>>(u"VARDİYA"_s, u"schedule"_s, m_shift, shiftItems, onShift, this);
    m_shiftCard->setEnabled(!m_editing);
    layout->addWidget(m_shiftCard);

    auto* amountBox = new QWidget(this);
    auto* amountRow = new QHBoxLayout(amountBox);
    amountRow->setContentsMargins(0, 0, 0, 0);
    amountRow->setSpacing(8);
    m_amount = new QLineEdit(amountBox);
    m_amount->setPlaceholderText(u"Fire"_s);
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (m_editing)
        m_amount->setText(partFormat().format(m_editing->quantity));
    m_unit = new QLabel(amountBox);
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(m_unit);
    auto* amountLabel = new QLabel(u"Fire"_s, this);
    layout->addWidget(amountLabel);
    layout->addWidget(amountBox);
    connect(m_amount, &QLineEdit::textChanged, this, &ScrapDialog::refresh);

    m_reasonCard = new SelectorCard<std::optional<QString>>(
        u"NEDEN"_s, u"category"_s, m_reason, {}, [this](const std::optional<QString>& r) { chooseReason(r); }, this);
    layout->addWidget(m_reasonCard);

    layout->addWidget(new QLabel(u"Not"_s, this));
    m_note = new QLineEdit(this);
    m_note->setMaxLength(500);
    if (m_editing && m_editing->note)
        m_note->setText(*m_editing->note);
    layout->addWidget(m_note);

    // The lines that come and go as the amount is typed share one block, as high from the opening as the most they
    // can take together: "Kaydet" stays under the pointer (only a failed write may add to it). A widget, not a
    // layout: with every line hidden it still keeps the spacing above it.
    auto* lines = new QWidget(this);
    auto* linesRow = new QHBoxLayout(lines);
    linesRow->setContentsMargins(0, 0, 0, 0);
    linesRow->setSpacing(0);
    auto* linesColumn = new QVBoxLayout();
    linesColumn->setSpacing(kLineSpacing);
    m_toWrite = lineLabel(lines, u"@mutedText"_s);
    m_over = lineLabel(lines, u"@error"_s);
    m_error = lineLabel(lines, u"@error"_s);
    linesColumn->addWidget(m_toWrite);
    linesColumn->addWidget(m_over);
    linesColumn->addWidget(m_error);
    linesColumn->addStretch(1);
    linesRow->addLayout(linesColumn, 1);
    // A strut beside the lines: the block is as high as the room or as its lines, whichever is more.
    linesRow->addSpacerItem(new QSpacerItem(0, linesRoom(), QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(lines);

    layout->addLayout(dialogButtons(this, u"İptal"_s, u"Kaydet"_s, &m_cancel, &m_save));
    m_save->setDefault(true); // Enter in the amount saves; it never cancels
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ScrapDialog::save);

    setFixedWidth(kColumnWidth + 48);
    m_amount->setFocus();
    refresh();
}

int ScrapDialog::linesRoom() const
{
    const auto height = [this](const QString& text) {
        return m_error->fontMetrics()
            .boundingRect(QRect(0, 0, kColumnWidth, QWIDGETSIZE_MAX), int(Qt::TextWordWrap), text)
            .height();
    };
    // A wrong amount or an amount with nowhere to go: never beside the split, which needs a valid amount.
    int error = height(*scrapDialogError(u"x"_s, std::nullopt, {}));
    if (m_editing)
        return error; // a change shows neither the split nor the warning
    error = std::max(error, height(*scrapDialogError(u"1"_s, 1.0, {})));
    // The split of the longest amount a day's scrap plausibly takes, on every shift of the part or on the one chosen.
    constexpr double kLongShare = 99999;
    int split = 0;
    int over = 0;
    for (const PartDay& p : m_parts) {
        const CountFormat format = m_format(p.partId);
        ShiftQuantities all;
        for (const auto& entry : p.byShift)
            all.append({entry.first, kLongShare});
        split = std::max(split, height(scrapToWrite(all, format.decimals())));
        for (const Shift& shift : m_shifts)
            split = std::max(split, height(scrapToWrite({{shift.name, kLongShare}}, format.decimals())));
        over = std::max(over, height(overProductionText(p.total(), format)));
    }
    return over + kLineSpacing + std::max(split, error);
}

const PartDay& ScrapDialog::part() const
{
    for (const PartDay& p : m_parts)
        if (p.partId == m_partId)
            return p;
    return m_parts.first();
}

CountFormat ScrapDialog::partFormat() const
{
    return m_format(m_partId);
}

std::optional<double> ScrapDialog::value() const
{
    return parsePositiveDecimal(m_amount->text());
}

ShiftQuantities ScrapDialog::byShift() const
{
    return scrapByShift(part(), partFormat().decimals(), value(), m_shift);
}

std::optional<QString> ScrapDialog::errorText() const
{
    return scrapDialogError(m_amount->text(), value(), byShift());
}

void ScrapDialog::choosePart(const QString& partId)
{
    m_partId = partId;
    refresh();
}

void ScrapDialog::chooseShift(const std::optional<QString>& shift)
{
    m_shift = shift;
    refresh();
}

void ScrapDialog::chooseReason(const std::optional<QString>& reason)
{
    m_reason = reason;
    refresh();
}

void ScrapDialog::setReasons(QStringList reasons)
{
    m_reasons = std::move(reasons);
    refresh();
}

void ScrapDialog::writeStateChanged()
{
    refresh();
    if (!busy() && writeFailed())
        Q_EMIT writeRefused();
}

void ScrapDialog::refresh()
{
    const CountFormat format = partFormat();
    m_partCard->setValue(m_partId);
    m_shiftCard->setValue(m_shift);

    QList<SelectorItem<std::optional<QString>>> reasonItems{{std::nullopt, u"Seçilmedi"_s, {}}};
    QStringList seen;
    for (const QString& r : m_reasons) {
        if (seen.contains(r))
            continue;
        seen.append(r);
        reasonItems.append({r, r, {}});
    }
    if (m_reason && !seen.contains(*m_reason))
        reasonItems.append({*m_reason, *m_reason, {}}); // a removed reason stays the record's reason
    m_reasonCard->setItems(reasonItems);
    m_reasonCard->setValue(m_reason);

    m_unit->setText(format.unit());
    const ShiftQuantities shares = byShift();
    m_toWrite->setText(scrapToWrite(shares, format.decimals()));
    const std::optional<double> amount = value();
    const bool over = !m_editing && amount && *amount > part().total();
    m_over->setText(overProductionText(part().total(), format));
    const std::optional<QString> error = errorText();
    const std::optional<QString> shown = error ? error : writeFailed();
    m_error->setText(shown.value_or(QString()));
    // Lines that go are hidden before lines that come are shown: showing one lays the dialog out at once, and with
    // the going line still there the dialog would grow for that moment and keep the height.
    const std::pair<QLabel*, bool> lines[] = {
        {m_toWrite, !m_editing && !shares.isEmpty()}, {m_over, over}, {m_error, shown.has_value()}};
    for (const auto& [line, visible] : lines)
        if (!visible)
            line->hide();
    for (const auto& [line, visible] : lines)
        if (visible)
            line->show();
    m_save->setEnabled(!error && !shares.isEmpty() && !busy());
    m_cancel->setEnabled(!busy());
}

void ScrapDialog::save()
{
    const ShiftQuantities shares = byShift();
    if (busy() || errorText() || shares.isEmpty())
        return;
    const QString note = m_note->text().trimmed();
    m_result = NewScrap{m_partId, shares, m_reason, note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
    if (m_writer) // the result is read by the opener only once accepted
        writeThenAccept(m_writer(*m_result), m_editing ? u"Fire düzenlenemedi"_s : u"Fire kaydedilemedi"_s);
    else
        accept();
}

} // namespace talvoro
