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

    m_toWrite = lineLabel(this, u"@mutedText"_s);
    m_over = lineLabel(this, u"@error"_s);
    m_error = lineLabel(this, u"@error"_s);
    layout->addWidget(m_toWrite);
    layout->addWidget(m_over);
    layout->addWidget(m_error);

    layout->addLayout(dialogButtons(this, u"İptal"_s, u"Kaydet"_s, &m_cancel, &m_save));
    m_save->setDefault(true); // Enter in the amount saves; it never cancels
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ScrapDialog::save);

    setFixedWidth(480 + 48);
    m_amount->setFocus();
    refresh();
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
    m_toWrite->setVisible(!m_editing && !shares.isEmpty());
    m_toWrite->setText(scrapToWrite(shares, format.decimals()));
    const std::optional<double> amount = value();
    const bool over = !m_editing && amount && *amount > part().total();
    m_over->setVisible(over);
    m_over->setText(overProductionText(part().total(), format));
    const std::optional<QString> error = errorText();
    const std::optional<QString> shown = error ? error : writeFailed();
    m_error->setVisible(shown.has_value());
    m_error->setText(shown.value_or(QString()));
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
