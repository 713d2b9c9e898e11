#include "ui/live/coeff_dialog.h"

#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/parts_repository.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/keep_room.h"
#include "ui/widgets/live_spinner.h"
#include "ui/widgets/styled_controls.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The width of the dialog's form, its lines wrapped at it.
constexpr int kColumnWidth = 460;

QString dt(const QDateTime& value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    setThemedStyleSheet(label, QStringLiteral("color: @mutedText;"));
    return label;
}

// Progress of the recompute; the dialog may be gone by the time an hour finishes.
std::function<void(double)> progressTo(QPointer<CoeffDialog> dialog)
{
    return [dialog](double share) {
        if (dialog)
            dialog->showProgress(share);
    };
}

} // namespace

CoeffDialog::CoeffDialog(PageContext context, QString machineId, QString machineText, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_machineId(std::move(machineId)),
      m_machineText(std::move(machineText)),
      m_change(std::make_shared<CoeffChange>(m_context.repository<CoeffChange>()))
{
    setModal(true);
    setWindowTitle(m_machineText + QStringLiteral(" · Üretim Katsayısı"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    // A long machine name ends the heading in an ellipsis, whole as its tooltip, instead of widening the dialog
    // past a small screen.
    auto* title = new ElidedLabel(m_machineText + QStringLiteral(" · Üretim Katsayısı"), this);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    title->setFont(tf);
    outer->addWidget(title);

    auto* column = new QWidget(this);
    column->setFixedWidth(kColumnWidth);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(10);
    m_spinner = new LiveSpinner(column, 28);
    cv->addWidget(m_spinner);
    m_noPart = mutedLabel(QStringLiteral("Makinanın aktif işi yok."), column);
    cv->addWidget(m_noPart);

    m_form = new QWidget(column);
    auto* fv = new QVBoxLayout(m_form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(10);
    auto* grid = new QGridLayout();
    grid->setColumnMinimumWidth(0, 120);
    grid->setHorizontalSpacing(8);
    auto* l1 = mutedLabel(QStringLiteral("Aktif iş"), m_form);
    l1->setFixedWidth(120);
    auto* l2 = mutedLabel(QStringLiteral("Aktif iş bloğu"), m_form);
    l2->setFixedWidth(120);
    m_activeValue = new QLabel(m_form);
    m_blockValue = new QLabel(m_form);
    for (QLabel* v : {m_activeValue, m_blockValue}) {
        QFont f = v->font();
        f.setWeight(QFont::DemiBold);
        v->setFont(f);
        v->setWordWrap(true);
    }
    grid->addWidget(l1, 0, 0);
    grid->addWidget(m_activeValue, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(m_blockValue, 1, 1);
    fv->addLayout(grid);

    fv->addWidget(mutedLabel(QStringLiteral("Üretim katsayısı"), m_form));
    auto* fieldRow = new QHBoxLayout();
    fieldRow->addWidget(new QLabel(QStringLiteral("× "), m_form));
    m_field = new QLineEdit(m_form);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldRow->addWidget(m_field, 1);
    fv->addLayout(fieldRow);
    m_fieldError = new QLabel(u"Geçersiz"_s, m_form);
    setThemedStyleSheet(m_fieldError, u"color: @error;"_s);
    keepRoomWhenHidden(m_fieldError);
    fv->addWidget(m_fieldError);
    m_explain = new QLabel(m_form);
    m_explain->setWordWrap(true);
    fv->addWidget(m_explain);
    m_daysNote = mutedLabel(QString(), m_form);
    QFont nf = m_daysNote->font();
    nf.setPixelSize(12);
    m_daysNote->setFont(nf);
    fv->addWidget(m_daysNote);
    cv->addWidget(m_form);

    m_bar = new QProgressBar(column);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    cv->addWidget(m_bar);
    m_barText = mutedLabel(QStringLiteral("Saatlik özetler yeniden hesaplanıyor..."), column);
    cv->addWidget(m_barText);
    m_errorLabel = new QLabel(column);
    m_errorLabel->setWordWrap(true);
    QFont ef = m_errorLabel->font();
    ef.setWeight(QFont::DemiBold);
    m_errorLabel->setFont(ef);
    setThemedStyleSheet(m_errorLabel, QStringLiteral("color: @error;"));
    cv->addWidget(m_errorLabel);
    outer->addWidget(column);

    // "Uygula" is the dialog's one filled button; "Vazgeç" stays flat beside it.
    outer->addLayout(dialogButtons(this, u"Vazgeç"_s, u"Uygula"_s, &m_cancel, &m_apply));
    m_apply->setDefault(false);
    m_apply->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { run(); });
    connect(m_field, &QLineEdit::textChanged, this, &CoeffDialog::redraw);
    // A failure's text counts the hours it left waiting: told anew once a recompute of them has ended.
    connect(&PendingSummaries::of(m_change->repository().database()), &PendingSummaries::waitingRecomputed, this,
            &CoeffDialog::redraw, Qt::QueuedConnection);
    redraw();
    m_field->setFocus();
    m_context.run(this, {}, load());
}

std::optional<double> CoeffDialog::coeff() const
{
    return parseCoeff(m_field->text());
}

qint64 CoeffDialog::changeCount() const
{
    const std::optional<double> k = coeff();
    if (!m_runs || !k)
        return 0;
    qint64 n = 0;
    for (const PartRun& run : *m_runs)
        if (run.coeff != k)
            n += run.rowCount;
    return n;
}

bool CoeffDialog::canRun() const
{
    const std::optional<double> k = coeff();
    return !busy() && m_active && !m_active->partId.isEmpty() && k && (*k != m_active->coeff || changeCount() > 0);
}

QString CoeffDialog::explanation() const
{
    return explanationFor(coeff(), coeffTooLarge(m_field->text()), changeCount());
}

QString CoeffDialog::explanationFor(std::optional<double> k, bool tooLarge, qint64 changed)
{
    if (!k)
        return tooLarge ? coeffTooLargeText() : u"Sıfırdan büyük bir sayı girin (ör. 2 ya da 0,5)."_s;
    const QString second =
        u"bundan sonra gelen her parça kaydı da ×"_s + formatCoeff(*k) + u" adet sayılır. Verim değişmez."_s;
    if (changed >= 1)
        return u"Aktif iş bloğundaki "_s + QString::number(changed) + u" kayıt ×"_s + formatCoeff(*k)
            + u" sayılacak; "_s + second;
    return second;
}

void CoeffDialog::keepExplanationRoom()
{
    // The longest text any number typed can give, with the most records the block can change: the line below
    // takes no new height while the user types, so "Uygula" stays under the pointer.
    qint64 rows = 0;
    for (const PartRun& run : *m_runs)
        rows += run.rowCount;
    const int width = kColumnWidth;
    int most = 0;
    for (const QString& text : {explanationFor(std::nullopt, false, 0), explanationFor(std::nullopt, true, 0),
                                explanationFor(kMaxCoeff, false, rows), explanationFor(kMaxCoeff, false, 0)})
        most = std::max(most, m_explain->fontMetrics()
                                  .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), int(Qt::TextWordWrap), text)
                                  .height());
    m_explain->setMinimumHeight(most);
}

void CoeffDialog::showProgress(double share)
{
    m_progress = share;
    redraw();
}

void CoeffDialog::redraw()
{
    const bool waiting = !m_active || !m_runs;
    m_spinner->setVisible(waiting && !m_error);
    const bool noPart = !waiting && m_active->partId.isEmpty();
    m_noPart->setVisible(noPart);
    m_form->setVisible(!waiting && !noPart);
    if (!waiting && !noPart) {
        QString active = m_active->partId;
        if (!m_partText.isEmpty())
            active += QStringLiteral(" · ") + m_partText;
        active += QStringLiteral(" · ×") + formatCoeff(m_active->coeff);
        m_activeValue->setText(active);
        if (m_runs->isEmpty()) {
            m_blockValue->setText(QStringLiteral("Kayıt yok"));
        } else {
            qint64 rows = 0;
            for (const PartRun& run : *m_runs)
                rows += run.rowCount;
            m_blockValue->setText(dt(m_runs->first().start) + QStringLiteral(" – ") + dt(m_runs->last().end)
                                  + QStringLiteral(" · ") + QString::number(rows) + QStringLiteral(" kayıt"));
        }
        m_fieldError->setVisible(!coeff());
        m_explain->setText(explanation());
        keepExplanationRoom();
        const bool note = !m_runs->isEmpty() && m_earliest && m_runs->first().start <= *m_earliest;
        m_daysNote->setVisible(note);
        if (note)
            m_daysNote->setText(QStringLiteral("Yetkiniz gereği en fazla ")
                                + QString::number(assignDaysBack(m_context.session().rightsCode()))
                                + QStringLiteral(" gün geriye uygulanır."));
    }
    m_field->setEnabled(!busy());
    m_bar->setVisible(m_progress.has_value());
    m_barText->setVisible(m_progress.has_value());
    if (m_progress)
        m_bar->setValue(int(*m_progress * 1000));
    m_failure.refresh(m_error, PendingSummaries::of(m_change->repository().database()), m_change->hoursLeft());
    // What failed and is mended since is no longer told as a failure.
    const bool settled = m_failure.settled();
    if (m_errorLabel->property("settled").toBool() != settled) {
        m_errorLabel->setProperty("settled", settled);
        setThemedStyleSheet(m_errorLabel, settled ? u"color: @mutedText;"_s : u"color: @error;"_s);
    }
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_cancel->setEnabled(!busy());
    m_apply->setEnabled(canRun());
}

bool CoeffDialog::event(QEvent* event)
{
    const bool handled = AppDialog::event(event);
    // The one place the dialog takes its height: exactly what its layout needs once it has taken in a change. Typing
    // changes nothing here (the field's error and the explanation keep their room); the form loaded, a run's bar, a
    // failure's lines and their shorter update do, and the dialog grows and shrinks with them, leaving no band.
    if (event->type() == QEvent::LayoutRequest && isVisible() && layout()) {
        const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        if (needed != height()) {
            if (needed < minimumHeight())
                setMinimumHeight(needed);
            growWindowTo(this, needed);
        }
    }
    return handled;
}

UiTask CoeffDialog::load()
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    try {
        const QDateTime now = co_await repo.serverNow();
        const ActivePart active = co_await repo.activePart(m_machineId);
        const QDateTime earliest = assignMinDate(m_context.session().rightsCode(), now);
        QList<PartRun> runs;
        QString partText;
        if (!active.partId.isEmpty()) {
            runs = co_await repo.activeBlock(m_machineId, active.partId, earliest, now);
            PartsRepository parts = m_context.repository<PartsRepository>();
            const std::optional<Part> part = co_await parts.byId(active.partId);
            if (part)
                partText = part->text;
        }
        m_active = active;
        m_earliest = earliest;
        m_runs = runs;
        m_partText = partText;
        m_field->setText(formatCoeff(active.coeff));
    } catch (const std::exception& e) {
        m_error = u"Veriler alınamadı: "_s + friendlyError(e);
    }
    redraw();
    // The form was hidden while loading and the focus went on to "Vazgeç": the field takes it again.
    if (!m_form->isHidden() && !m_form->isAncestorOf(focusWidget()))
        m_field->setFocus();
    Q_EMIT loadFinished();
}

QCoro::Task<void> CoeffDialog::run()
{
    return m_context.run(this, {}, apply());
}

UiTask CoeffDialog::apply()
{
    if (!canRun())
        co_return;
    const QPointer<CoeffDialog> self(this);
    const double k = *coeff();
    setBusy(true);
    m_error.reset();
    redraw();
    bool done = false;
    // The frame keeps the change alive: it runs to its end even if the dialog goes with its parent.
    const std::shared_ptr<CoeffChange> change = m_change;
    try {
        // The part shown: another client's assignment since the load is refused, not re-coded as this one.
        const QString machineId = m_machineId;
        const QString partId = m_active->partId;
        const QString rights = m_context.session().rightsCode();
        const QString user = m_context.session().userName();
        co_await change->apply(machineId, partId, rights, k, user, progressTo(self));
        done = true;
    } catch (const std::exception& e) {
        const QString reason = friendlyError(e);
        m_error = m_failure.set(ChangeKind::coefficient, u"Katsayı uygulanamadı: "_s + reason, reason,
                                change->account(), change->hoursLeft());
    }
    setBusy(false);
    m_progress.reset(); // nothing is recomputed any more; the failure's text says how far it got
    if (done) {
        m_applied = k;
        Q_EMIT runFinished();
        accept();
        co_return;
    }
    redraw();
    Q_EMIT runFinished();
}

void CoeffDialog::keyPressEvent(QKeyEvent* event)
{
    // Only from the field: Enter on a focused "Vazgeç" does not apply.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_field->hasFocus()) {
        if (canRun())
            run();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opened over a live page of the same colour, the dialog needs an edge of its own; the colour is read at paint
// time, so it follows a change of set.
void CoeffDialog::paintEvent(QPaintEvent* event)
{
    AppDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(AppColors::of(this).border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QCoro::Task<std::optional<double>> showCoeffDialog(QWidget* parent, PageContext context, QString machineId,
                                                   QString machineText)
{
    DialogHandle<CoeffDialog> dialog(new CoeffDialog(std::move(context), machineId, machineText, parent));
    co_await openAndWait(dialog.get());
    std::optional<double> result;
    if (dialog)
        result = dialog->applied();
    co_return result;
}

} // namespace talvoro
