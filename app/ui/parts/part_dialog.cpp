/*
 * Creates, edits and deletes a part and its attachments in one dialog. The constructor builds the
 * form and then starts the reads of the units and, for a stored part, of its use and attachments.
 * Each button's action is a pair: a short method that hands a coroutine to the context with an
 * error prefix, and the coroutine that checks the input, writes and shows the outcome. Saving and
 * deleting the part end in afterWrite, attachment changes in afterAttachmentWrite. m_part stays as
 * it was opened, while edits live in the fields, m_colour and m_unit until they are saved.
 */
#include "ui/parts/part_dialog.h"

#include "core/column_fit.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "core/part_color.h"
#include "core/private_files.h"
#include "ui/widgets/styled_controls.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keep_room.h"
#include "ui/widgets/wrap_layout.h"

#include <QBoxLayout>
#include <cmath>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QGuiApplication>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// In megabytes, the unit of QImageReader's limit. It bounds the decoded picture, which can be far
// larger than the compressed file.
constexpr int kPictureMegabytes = 256;

QString kindName(AttachmentType type)
{
    return type == AttachmentType::pdf ? u"TEKNİK RESİM"_s : u"ÜRÜN GÖRSELİ"_s;
}

// One round colour button of the palette.
class ColourSwatch : public QAbstractButton {
public:
    // No colour stands for the automatic choice and is drawn as a glyph on the plain surface.
    ColourSwatch(std::optional<qint64> colour, bool selected, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_colour(colour), m_selected(selected)
    {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        if (!colour)
            setToolTip(u"Otomatik"_s);
        setProperty("selected", selected);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = c.surface;
        if (m_colour) {
            const RgbColor rgb = colorFromTColor(*m_colour);
            fill = QColor(rgb.red, rgb.green, rgb.blue);
        }
        const double ring = m_selected ? 3 : 1;
        p.setPen(QPen(m_selected ? c.text : c.border, ring));
        p.setBrush(fill);
        // The pen is centred on the outline, so the circle moves in by half its width: 1.5 for the
        // selected ring of 3. Otherwise the ring would be cut at the edge.
        p.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (!m_colour) {
            p.setFont(iconFont(16));
            p.setPen(c.mutedText);
            p.drawText(rect(), Qt::AlignCenter, iconGlyph(u"auto_awesome"_s));
        }
    }

private:
    std::optional<qint64> m_colour;
    bool m_selected;
};

// A picture that pans by dragging and zooms with the wheel; a click outside it or Escape closes the dialog
// (a popup window: the toolkit closes it on a press anywhere outside).
class PictureDialog : public QDialog {
public:
    PictureDialog(const QImage& image, QWidget* parent) : QDialog(parent, Qt::Popup)
    {
        setWindowTitle(u"ÜRÜN GÖRSELİ"_s);
        setAttribute(Qt::WA_StyledBackground);
        setObjectName(u"pictureView"_s);
        setThemedStyleSheet(this,
                            u"#pictureView { background: @surface; border: 1px solid @border; border-radius: 8px; }"_s);
        // A view does not own its scene, so the dialog is made its parent.
        auto* scene = new QGraphicsScene(this);
        scene->addPixmap(QPixmap::fromImage(image));
        m_view = new QGraphicsView(scene);
        m_view->setDragMode(QGraphicsView::ScrollHandDrag);
        m_view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        m_view->setRenderHint(QPainter::SmoothPixmapTransform);
        // Wheel events arrive at the viewport, not at the view, so the filter has to sit there.
        m_view->viewport()->installEventFilter(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(m_view);
        // As large as the picture, within nine tenths of the screen; larger pictures start fitted in.
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const QSize room = screen ? screen->availableGeometry().size() * 0.9 : QSize(1200, 800);
        // With 1728 × 972 of room, a picture 100 pixels square gets the least size of 400 × 300,
        // while one of 4000 × 3000 is held to 1728 × 972. The 24 extra pixels cover the layout's
        // margins of 8 on each side and a little more.
        resize(std::min(room.width(), std::max(400, image.width() + 24)),
               std::min(room.height(), std::max(300, image.height() + 24)));
        // Compared with the size just set, so it is true exactly when the picture and its 24
        // pixels do not fit.
        m_fit = image.width() + 24 > width() || image.height() + 24 > height();
    }
    QGraphicsView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
            // The two factors are inverses, so a notch up and a notch down lead back to the same
            // scale.
            const double factor = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
            m_view->scale(factor, factor);
            // Taken here, or the view would scroll as well as zoom.
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // Done on showing rather than in the constructor, because the layout has not given the
        // view its real size before that.
        if (m_fit)
            m_view->fitInView(m_view->sceneRect(), Qt::KeepAspectRatio);
    }

private:
    QGraphicsView* m_view;
    bool m_fit = false;
};

QLabel* fieldCaption(const QString& text)
{
    return makeLabel(text, 12, QFont::DemiBold, TextRole::tableText);
}

// Stores the part; a code held by another part (checked when the code is new or changed) is refused. The check and
// the write are one change for the close of the window (`hold`).
QCoro::Task<void> storePart(PartsRepository parts, Part part, bool checkCode, [[maybe_unused]] WriteHold hold)
{
    if (checkCode) {
        // The key goes along with the code, so the lookup can tell this part from another one.
        const bool duplicate = co_await parts.exists(part.partId, part.key);
        if (duplicate)
            throw WriteRefused(part.partId + u" iş kodu zaten kullanılmakta."_s);
    }
    // The repository, the part and the hold are parameters by value, so they live in the
    // coroutine's frame until this write has ended.
    co_await parts.save(part);
}

} // namespace

QString targetText(std::optional<double> value)
{
    // No target shows as an empty field, which parseTarget reads back as no target.
    if (!value)
        return {};
    // Whole numbers are shown without decimals: 90.0 becomes 90. The bound keeps the conversion to
    // a 64-bit integer exact and in range.
    if (*value == std::floor(*value) && std::abs(*value) < 1e15)
        return QString::number(qint64(*value));
    // The shortest digits that read back as the same number, with a decimal comma: 12.5 becomes
    // 12,5.
    return QString::number(*value, 'g', QLocale::FloatingPointShortest).replace(u'.', u',');
}

std::optional<double> parseTarget(const QString& text, bool* ok)
{
    // Comma and point both count as the decimal sign, so there is no thousands separator: 1.234 is
    // a little over one, and 1.234,5 turns into 1.234.5 and is refused.
    const QString t = text.trimmed().replace(u',', u'.');
    *ok = true;
    // An empty field is valid and means no target. Two cases return no value, so the caller must
    // look at ok to tell this one from unreadable text.
    if (t.isEmpty())
        return std::nullopt;
    bool read = false;
    const double v = t.toDouble(&read);
    if (!read || !std::isfinite(v)) {
        *ok = false;
        return std::nullopt;
    }
    return v;
}

const QList<qint64>& partPalette()
{
    // Built once, at the first call; the reference returned stays valid for the rest of the
    // program.
    static const QList<qint64> palette = [] {
        QList<qint64> out;
        for (const char* hex : {"#3B82F6", "#22C55E", "#F59E0B", "#EF4444", "#8B5CF6", "#EC4899", "#14B8A6", "#0EA5E9",
                                "#84CC16", "#F97316", "#6366F1", "#64748B"}) {
            const QColor c(QString::fromLatin1(hex));
            // Kept in the same number form as a part's colour, so the swatches can compare the two
            // directly.
            out << tColorFromColor(RgbColor{c.red(), c.green(), c.blue()});
        }
        return out;
    }();
    return palette;
}

QString safeFileStem(const QString& partId)
{
    QString out;
    for (const QChar ch : partId) {
        // Keeps ASCII letters and digits, the point, the underscore and the hyphen; separators,
        // spaces and Turkish letters are dropped. The code İŞ-42/A becomes -42A. Different codes
        // can therefore give the same stem.
        if ((ch.isLetterOrNumber() && ch.unicode() < 128) || ch == u'.' || ch == u'_' || ch == u'-')
            out += ch;
    }
    // A stem of dots alone would walk out of the folder.
    if (out.isEmpty() || out.count(u'.') == out.size())
        out = u"parca"_s;
    return out;
}

QImage decodePicture(const QByteArray& bytes)
{
    // A setting for the whole process, not for this reader alone. A picture that needs more memory
    // fails to decode.
    QImageReader::setAllocationLimit(kPictureMegabytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its metadata asks, so photos taken sideways appear upright.
    reader.setAutoTransform(true);
    // A failure gives a null image and no exception; the callers test for it.
    return reader.read();
}

// ---- dialog ----

PartDialog::PartDialog(PageContext context, std::optional<Part> part, bool canDelete, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_part(std::move(part)), m_canDelete(canDelete)
{
    setNoticeWhenGone(m_context.messages());
    setWindowTitle(isNew() ? u"Yeni İş Kodu"_s : u"İş Kodu Düzenle"_s);
    // The chosen colour and unit are kept beside m_part, which must stay as opened: saving
    // compares the code with it and takes the key from it.
    m_colour = m_part ? m_part->colour : std::nullopt;
    m_unit = m_part ? m_part->countFormat.unit() : u"adet"_s;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 14);
    outer->setSpacing(12);
    QLabel* title = makeLabel(windowTitle(), 18, QFont::Bold);
    outer->addWidget(title);

    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addWidget(fieldCaption(u"İş kodu"_s));
    m_code = new QLineEdit(m_part ? m_part->partId : QString());
    m_code->setMinimumHeight(36);
    m_code->setMaxLength(50); // parts.PARTID
    // A stored part's code stays shut until the server said it is not used: a read that is slow or fails must not
    // leave a used code open to change.
    m_code->setEnabled(isNew());
    auto applyCode = [this] {
        setThemedStyleSheet(m_code, u"QLineEdit:disabled { color: @mutedText; background: @overlay/6; }"_s);
    };
    applyCode();
    connect(&AppThemes::instance(), &AppThemes::applied, m_code, applyCode);
    column->addWidget(m_code);
    m_codeHint =
        makeLabel(u"İş kodu daha önce kullanıldığı için değiştirilemez."_s, 12, QFont::Normal, TextRole::muted);
    m_codeHint->hide();
    column->addWidget(m_codeHint);
    column->addSpacing(6);

    column->addWidget(fieldCaption(u"İş tanımı"_s));
    m_text = new QLineEdit(m_part ? m_part->text : QString());
    m_text->setMinimumHeight(36);
    m_text->setMaxLength(255); // parts.PARTTEXT
    column->addWidget(m_text);
    column->addSpacing(6);

    column->addWidget(fieldCaption(u"Hedef süre"_s));
    auto* targetRow = new QHBoxLayout;
    m_target = new QLineEdit(targetText(m_part ? m_part->targetDuration : std::nullopt));
    m_target->setMinimumHeight(36);
    // Keeps letters and signs out, but does not make the text a number: 1,,2 can be typed and is
    // refused by parseTarget on saving.
    m_target->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_target));
    m_target->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(makeLabel(u"sn"_s, 13, QFont::Normal, TextRole::muted));
    column->addLayout(targetRow);
    column->addSpacing(8);

    // Opens without a list; loadUnits fills it once the server has answered.
    m_unitCard = new SelectorCard<QString>(u"BİRİM"_s, u"straighten"_s, m_unit, {},
                                           [this](const QString& unit) { setUnit(unit); });
    m_unitCard->setHint(u"Raporlar ve ekranlar adeti birimin ondalık hanesiyle gösterir."_s);
    column->addWidget(m_unitCard);
    column->addSpacing(8);

    column->addWidget(makeLabel(u"Grafik rengi"_s, 13, QFont::DemiBold));
    m_swatchRow = new QWidget;
    // Fourteen swatches (with a colour outside the palette) do not fit one line: two even lines, not one alone.
    (new WrapLayout(m_swatchRow, 8))->setBalanced(true);
    column->addWidget(m_swatchRow);
    buildSwatches();
    column->addSpacing(10);

    // Attachments
    auto* attachHeader = new QHBoxLayout;
    attachHeader->addWidget(makeLabel(u"Ekler"_s, 13, QFont::DemiBold), 1);
    // An attachment is stored under the code of a saved part, so a new part gets the note below
    // instead of these buttons.
    if (!isNew()) {
        m_addPdf = makeButton(u"PDF ekle"_s, {}, ButtonLook::text);
        setIconBesideText(m_addPdf, materialIcon(u"picture_as_pdf"_s, QColor(0xDC, 0x26, 0x26), 18));
        m_addPicture = makeButton(u"Resim ekle"_s, {}, ButtonLook::text);
        setThemedIcon(m_addPicture, u"image"_s, u"@primary"_s, 18);
        attachHeader->addWidget(m_addPdf);
        attachHeader->addWidget(m_addPicture);
        connect(m_addPdf, &QPushButton::clicked, this, [this] { addAttachment(AttachmentType::pdf); });
        connect(m_addPicture, &QPushButton::clicked, this, [this] { addAttachment(AttachmentType::image); });
    }
    column->addLayout(attachHeader);
    m_attachmentsNote = makeLabel(isNew() ? u"Dosya eklemek için önce iş kodunu kaydedin."_s : u"Ek dosya yok."_s, 12,
                                  QFont::Normal, TextRole::muted);
    column->addWidget(m_attachmentsNote);
    m_attachmentList = new QWidget;
    m_attachmentRows = new QVBoxLayout(m_attachmentList);
    m_attachmentRows->setContentsMargins(0, 0, 0, 0);
    m_attachmentRows->setSpacing(2);
    column->addWidget(m_attachmentList);

    m_errorLabel = new QLabel;
    m_errorLabel->setWordWrap(true);
    auto applyError = [this] {
        setThemedStyleSheet(m_errorLabel, u"color: @error; font-weight: 600; margin-top: 12px;"_s);
    };
    applyError();
    connect(&AppThemes::instance(), &AppThemes::applied, m_errorLabel, applyError);
    // A line's room is kept from the opening: "Kaydet" stays where it was when a check refuses the input.
    m_errorLabel->setMinimumHeight(12 + m_errorLabel->fontMetrics().lineSpacing());
    keepRoomWhenHidden(m_errorLabel);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->setMinimumWidth(540);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Without this button m_delete stays null, which is why setBusyState tests it.
    if (!isNew() && m_canDelete) {
        m_delete = makeButton(u"Sil"_s, {}, ButtonLook::danger);
        buttons->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, [this] { remove(); });
    }
    buttons->addStretch(1);
    m_cancel = makeButton(u"İptal"_s, {}, ButtonLook::text);
    m_save = makeButton(u"Kaydet"_s, {}, ButtonLook::filled);
    // Enter in a field saves, rather than pressing the first button after it ("PDF ekle", "İptal").
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    connect(m_cancel, &QPushButton::clicked, this, &PartDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    outer->addLayout(buttons);
    // Its height is the form's once shown (fitToFormLater); smaller screens scroll.
    resize(590, std::min(dialogRoomHeight(parent).value_or(800), content->sizeHint().height() + 120));

    if (isNew())
        m_code->setFocus();
    // Started when the form is complete, because the coroutines write to its widgets. The prefix
    // is empty as loadUnits shows its own error in the form.
    m_context.run(this, {}, loadUnits());
    if (!isNew())
        m_context.run(this, u"İş kodu okunamadı"_s, loadExisting());
    // After an attachment write of unknown outcome the list may be wrong; it is read again as soon
    // as the connection is back.
    m_context.onConnectionChanged(this, [this](bool connected) {
        if (connected && m_attachmentsUnsure)
            m_context.run(this, {}, readAttachments());
    });
}

PartDialog::~PartDialog() = default;

bool PartDialog::isNew() const
{
    // The key decides, not the presence of a part: one without a key fills the form but is treated
    // as new.
    return !m_part || !m_part->key;
}

QWidget* PartDialog::unitCard() const
{
    return m_unitCard;
}

std::optional<CountFormat> PartDialog::unitFormat() const
{
    for (const CountFormat& f : m_units) {
        if (f.unit() == m_unit)
            return f;
    }
    // No match while the units are still being read, when reading them failed, or when the part's
    // unit is not in the list. Saving is refused in each of these cases.
    return std::nullopt;
}

void PartDialog::setUnit(const QString& unit)
{
    m_unit = unit;
    // A unit that the list does not hold shows as no choice, while m_unit keeps it so that it can
    // match once the list arrives.
    m_unitCard->setValue(unitFormat() ? m_unit : QString());
}

void PartDialog::setColour(std::optional<qint64> colour)
{
    m_colour = colour;
    buildSwatches();
}

void PartDialog::buildSwatches()
{
    auto* wrap = static_cast<WrapLayout*>(m_swatchRow->layout());
    qDeleteAll(m_swatches);
    m_swatches.clear();
    auto add = [this, wrap](std::optional<qint64> colour, bool selected, bool tappable) {
        auto* swatch = new ColourSwatch(colour, selected, m_swatchRow);
        if (tappable)
            connect(swatch, &QAbstractButton::clicked, this, [this, colour] { setColour(colour); });
        wrap->addWidget(swatch);
        m_swatches << swatch;
    };
    // The automatic choice comes first, and is marked when no colour is set.
    add(std::nullopt, !m_colour, true);
    for (qint64 c : partPalette())
        add(c, m_colour == c, true);
    // A stored colour that is not in the palette gets a swatch of its own, so the current choice
    // stays visible. It cannot be pressed, being chosen already, and it goes with the next rebuild
    // after another colour is picked.
    if (m_colour && !partPalette().contains(*m_colour))
        add(m_colour, true, false);
}

void PartDialog::setError(std::optional<QString> text)
{
    // No text clears the error and hides its label.
    m_error = std::move(text);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    fitToFormLater(this, m_scroll); // a text longer than the line kept for it
}

void PartDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // The form's final height is known only once it is shown.
    fitToFormLater(this, m_scroll);
}

void PartDialog::setBusyState(bool busy)
{
    // Also called with the current busy() value, just to bring the buttons in line after
    // m_attachmentsUnsure has changed.
    setBusy(busy);
    m_save->setEnabled(!busy);
    if (m_delete)
        m_delete->setEnabled(!busy);
    m_unitCard->setEnabled(!busy);
    // These buttons are null for a new part. They also stay shut while the list is uncertain,
    // because the limit per type is counted from it.
    if (m_addPdf)
        m_addPdf->setEnabled(!busy && !m_attachmentsUnsure);
    if (m_addPicture)
        m_addPicture->setEnabled(!busy && !m_attachmentsUnsure);
}

UiTask PartDialog::readAttachments()
{
    PartsRepository parts = m_context.repository<PartsRepository>();
    std::optional<QList<PartAttachment>> list;
    try {
        QCoro::Task<QList<PartAttachment>> reading = parts.attachments(m_part->partId);
        list = co_await reading;
    } catch (const std::exception& e) {
        // Told already as possibly stored; read again once the connection is back.
        if (!m_attachmentsUnsure)
            throw;
        // Swallowed rather than thrown; the uncertain flag stays set, so the next reconnection
        // tries again.
        qCDebug(lcTalvoro).noquote() << u"attachments not read again: "_s + friendlyError(e);
    }
    // Reached without a list just after a swallowed failure; the old rows stay as they are.
    if (!list)
        co_return;
    // Cleared before setBusyState below, which reads it to open the add buttons again.
    m_attachmentsUnsure = false;
    m_attachments = *list;
    showAttachments();
    setBusyState(busy());
}

UiTask PartDialog::loadUnits()
{
    try {
        PartsRepository parts = m_context.repository<PartsRepository>();
        const QList<CountFormat> units = co_await parts.units();
        m_units = units;
        QList<SelectorItem<QString>> items;
        for (const CountFormat& f : m_units)
            items.append(SelectorItem<QString>{
                f.unit(), f.unit(), f.decimals() == 0 ? u"tam sayı"_s : QString::number(f.decimals()) + u" hane"_s});
        // The items go in before the value, so that the value can be matched to one of them.
        m_unitCard->setItems(items);
        m_unitCard->setValue(unitFormat() ? m_unit : QString());
    } catch (const std::exception& e) {
        // Shown in the form, which stays open; saving is refused as no unit can be found.
        setError(u"Birim listesi okunamadı: "_s + friendlyError(e));
    }
    // Set after a failure too, or anyone waiting for loadFinished would wait for good.
    m_unitsLoaded = true;
    // The two reads can end in either order, so each of them makes this test when it is done.
    if (loaded())
        Q_EMIT loadFinished();
}

UiTask PartDialog::loadExisting()
{
    PartsRepository parts = m_context.repository<PartsRepository>();
    const bool used = co_await parts.isUsed(m_part->partId);
    const QList<PartAttachment> list = co_await parts.attachments(m_part->partId);
    // Nothing is changed until both reads have succeeded. If one fails, the code stays shut and
    // the list stays empty, and the error goes out with the prefix given at the start.
    m_used = used;
    m_code->setEnabled(!used);
    m_codeHint->setVisible(used);
    m_attachments = list;
    showAttachments();
    m_existingLoaded = true;
    if (loaded())
        Q_EMIT loadFinished();
}

void PartDialog::showAttachments()
{
    while (QLayoutItem* item = m_attachmentRows->takeAt(0)) {
        // takeAt hands over the layout's item but not its widget, so both are deleted; the row
        // takes its labels and its button with it.
        delete item->widget();
        delete item;
    }
    m_attachmentsNote->setVisible(isNew() || m_attachments.isEmpty());
    for (const PartAttachment& a : m_attachments) {
        auto* row = new QPushButton;
        row->setObjectName(u"attachmentRow"_s);
        row->setCursor(Qt::PointingHandCursor);
        row->setFlat(true);
        row->setMinimumHeight(44);
        setThemedStyleSheet(row,
                            u"QPushButton#attachmentRow { text-align: left; border: none; border-radius: 8px; }"
                            "QPushButton#attachmentRow:hover { background: @overlay/6; }"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 4, 4);
        line->setSpacing(10);
        auto* icon = new QLabel;
        const bool pdf = a.type == AttachmentType::pdf;
        if (pdf)
            icon->setPixmap(materialIcon(u"picture_as_pdf"_s, QColor(0xDC, 0x26, 0x26), 22).pixmap(22, 22));
        else
            setThemedPixmap(icon, u"image"_s, u"@primary"_s, 22);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(makeLabel(kindName(a.type), 13, QFont::DemiBold));
        // Rounded to the nearest kilobyte: 1536 bytes are 1.5 and show as 2 KB, while fewer than
        // 512 bytes show as 0 KB.
        texts->addWidget(makeLabel(QString::number(qint64(std::llround(a.size / 1024.0))) + u" KB"_s, 12, QFont::Normal,
                                   TextRole::muted));
        line->addLayout(texts, 1);
        auto* del = new QToolButton;
        del->setToolTip(u"Sil"_s);
        styleIconButton(del);
        del->setCursor(Qt::PointingHandCursor);
        setThemedIcon(del, u"delete"_s, u"@mutedText"_s, 20);
        // The delete button lies inside the row, itself a button; a press on it goes to the inner
        // one and does not open the attachment.
        line->addWidget(del);
        // Captured by copy: the loop's reference ends with this pass, and m_attachments is
        // replaced at the next read.
        connect(row, &QPushButton::clicked, this, [this, a] { openAttachment(a); });
        connect(del, &QToolButton::clicked, this, [this, a] { deleteAttachment(a); });
        m_attachmentRows->addWidget(row);
    }
    fitToFormLater(this, m_scroll);
    // Sent after each rebuild, including one that leaves the list empty.
    Q_EMIT attachmentsShown();
}

QCoro::Task<void> PartDialog::save()
{
    return m_context.run(this, u"Kaydedilemedi"_s, saveBody());
}

UiTask PartDialog::saveBody()
{
    // Spaces at the ends are not part of the code; without trimming, a code of blanks would pass
    // the test for emptiness.
    const QString code = m_code->text().trimmed();
    const QString text = m_text->text().trimmed();
    if (code.isEmpty()) {
        setError(u"İş kodu boş olamaz."_s);
        co_return;
    }
    if (text.isEmpty()) {
        setError(u"İş tanımı / açıklaması boş olamaz."_s);
        co_return;
    }
    bool targetOk = false;
    // An empty target is allowed; only text that is no number sets targetOk to false.
    const std::optional<double> target = parseTarget(m_target->text(), &targetOk);
    if (!targetOk) {
        setError(u"Hedef süre sayı olmalıdır."_s);
        co_return;
    }
    // Twelve digits with four after the point leave eight before it, hence the limit of
    // 100,000,000 in the message.
    if (target && !fitsDecimal(*target, 12, 4)) { // parts.TARGETDURATION DECIMAL(12,4)
        setError(u"Hedef süre 100.000.000 saniyeden kısa olmalı."_s);
        co_return;
    }
    // The full format is needed for storing, not just the unit's name, so a unit missing from the
    // list cannot be saved.
    const std::optional<CountFormat> format = unitFormat();
    if (!format) {
        setError(u"Birim seçilmelidir."_s);
        co_return;
    }
    // The checks above return before this point, so a refused input leaves the form usable. From
    // here on afterWrite has to end the busy state.
    setBusyState(true);
    // Marked before the write, so that showPartDialog reports a possible change even if the write
    // fails.
    markWriteTried();
    setError(std::nullopt);
    Part part;
    // Without a key the part is stored as a new one; with one, the stored part is changed.
    part.key = m_part ? m_part->key : std::nullopt;
    part.partId = code;
    part.text = text;
    part.colour = m_colour;
    part.targetDuration = target;
    part.countFormat = *format;
    const QString failed = u"Kaydedilemedi"_s;
    PartsRepository parts = m_context.repository<PartsRepository>();
    // Told in the shell's notice when the dialog went meanwhile (its page closed as the connection dropped).
    QCoro::Task<std::optional<WriteFailure>> saving = tryWrite(
        storePart(parts, part, !m_part || code != m_part->partId, m_context.holdWrites()), failed, this, noticePlace());
    // A failed write comes back as a value, which afterWrite turns into the error line.
    const std::optional<WriteFailure> failure = co_await saving;
    afterWrite(failure);
}

void PartDialog::afterWrite(const std::optional<WriteFailure>& failure)
{
    // Ended on success and failure alike, and before the dialog is closed.
    setBusyState(false);
    if (!failure) {
        // Set before accept, since showPartDialog reads it once the dialog has closed.
        m_changed = true;
        accept();
        return;
    }
    setError(failure->text);
    // The text is set first; this handles a write that reported a failure but may have been stored
    // all the same.
    closeIfMayStand(*failure);
}

QCoro::Task<void> PartDialog::remove()
{
    return m_context.run(this, u"İş kodu silinemedi"_s, removeBody());
}

UiTask PartDialog::removeBody()
{
    // A second press while the first one reads or asks (a double click while the server is slow to answer) would
    // ask twice.
    if (isNew() || m_askingRemove)
        co_return;
    // Set before the first co_await, because a second press can come in while the server is being
    // asked.
    m_askingRemove = true;
    bool used = false;
    bool yes = false;
    try {
        PartsRepository parts = m_context.repository<PartsRepository>();
        // Asked anew instead of relying on m_used: the part may have been used since the dialog
        // opened.
        used = co_await parts.isUsed(m_part->partId);
        if (!used) {
            const QString question = u"Silmek istediğinizden emin misiniz?"_s;
            yes = co_await askConfirm(this, u"Onay"_s, question, u"Evet"_s, true, u"Hayır"_s);
        }
    } catch (const std::exception&) {
        // Without this, a failed read would leave the delete button without effect for as long as
        // the dialog is open.
        m_askingRemove = false;
        throw;
    }
    // Cleared before the write; from there on the busy state keeps the button shut.
    m_askingRemove = false;
    if (used) {
        setError(m_part->partId + u" iş kodu daha önce kullanılmış, silinemez."_s);
        co_return;
    }
    if (!yes)
        co_return;
    PartsRepository parts = m_context.repository<PartsRepository>();
    // Busy like a save: closed half-way, the opener would keep listing a part that is gone.
    setBusyState(true);
    markWriteTried();
    setError(std::nullopt);
    const QString failed = u"İş kodu silinemedi"_s;
    // The part is passed as it was opened, not with the edits in the fields. isNew has ruled out
    // an empty m_part above.
    QCoro::Task<std::optional<WriteFailure>> removing = tryWrite(parts.remove(*m_part), failed, this, noticePlace());
    const std::optional<WriteFailure> failure = co_await removing;
    afterWrite(failure);
}

QCoro::Task<void> PartDialog::addAttachment(AttachmentType type)
{
    return m_context.run(this, u"Ek eklenemedi"_s, addBody(type));
}

UiTask PartDialog::addBody(AttachmentType type)
{
    if (isNew() || m_attachmentsUnsure)
        co_return;
    qsizetype count = 0;
    // The limit holds for each type on its own, so pictures do not use up the room for PDF files.
    for (const PartAttachment& a : m_attachments)
        count += (a.type == type) ? 1 : 0;
    if (count >= attachmentLimit(type)) {
        setError(attachmentLimitText(type));
        co_return;
    }
    const QList<FileTypeGroup> groups = type == AttachmentType::pdf
        ? QList<FileTypeGroup>{{u"PDF"_s, {u"pdf"_s}}}
        : QList<FileTypeGroup>{{u"Resim"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s}}};
    // No path means that the choice was cancelled, which is not an error.
    const std::optional<QString> path = m_context.files().openFile(this, kindName(type), groups);
    if (!path)
        co_return;
    // The size on disk is checked before anything is read, and the bytes read are checked again.
    if (QFileInfo(*path).size() > kMaxAttachmentBytes) {
        setError(u"İzin verilen dosya boyutu 1 MB."_s);
        co_return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"Dosya okunamadı."_s);
    // One byte more than allowed is asked for: a file that has grown since the size check shows
    // itself by that extra byte, and no more than that is read into memory.
    const QByteArray bytes = file.read(kMaxAttachmentBytes + 1);
    // A read that fails part way gives what came before the failure: never stored as if it were the file.
    if (file.error() != QFileDevice::NoError)
        throw AppError(u"Dosya okunamadı."_s);
    file.close();
    if (bytes.size() > kMaxAttachmentBytes) {
        setError(u"İzin verilen dosya boyutu 1 MB."_s);
        co_return;
    }
    // Decoded just to see that it can be shown later; the file's own bytes are stored, not the
    // decoded picture.
    if (type == AttachmentType::image && decodePicture(bytes).isNull()) {
        setError(u"Resim dosyası okunamadı."_s);
        co_return;
    }
    PartsRepository parts = m_context.repository<PartsRepository>();
    QCoro::Task<std::optional<WriteFailure>> adding =
        tryWriteTold(parts.addAttachment(m_part->partId, type, bytes), u"Ek eklenemedi"_s, &m_context.messages());
    const std::optional<WriteFailure> failure = co_await adding;
    // Called after a failure as well, because a failed write may still have changed the list.
    co_await afterAttachmentWrite(failure);
}

UiTask PartDialog::afterAttachmentWrite(std::optional<WriteFailure> failure)
{
    // There are three outcomes. After success the list is read again; after a plain failure
    // nothing has changed and the list stands; after a failure that may have been stored the list
    // is uncertain and is read again too.
    const bool mayStand = failure && failure->mayStand;
    if (mayStand) {
        // Set before the read below, so that readAttachments takes a further failure quietly and
        // leaves the retry to the next reconnection.
        m_attachmentsUnsure = true;
        // The busy state does not change; the call shuts the add buttons now that the list is
        // uncertain.
        setBusyState(busy());
    }
    if (!failure || mayStand)
        co_await readAttachments();
}

QCoro::Task<void> PartDialog::openAttachment(PartAttachment attachment)
{
    return m_context.run(this, u"Ek açılamadı"_s, openBody(attachment));
}

UiTask PartDialog::openBody(PartAttachment attachment)
{
    PartsRepository parts = m_context.repository<PartsRepository>();
    // Fetched at each opening, as the list is used here just for the id and the type.
    const QByteArray bytes = co_await parts.attachmentBytes(attachment.id);
    if (attachment.type != AttachmentType::pdf) {
        const QImage image = decodePicture(bytes);
        if (image.isNull())
            throw AppError(u"Resim dosyası okunamadı."_s);
        auto* viewer = new PictureDialog(image, this);
        // Nothing here keeps hold of the viewer, so it deletes itself when closed; the coroutine
        // ends without waiting for that.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        Q_EMIT pictureOpened(viewer);
        co_return;
    }
    // The attachment's id keeps two files of one part apart, and those of parts whose codes give
    // the same stem: code A/1 with id 7 becomes talvoro_A1_7.pdf.
    const QString path = writePrivateFile(
        u"talvoro_"_s + safeFileStem(m_part->partId) + u'_' + QString::number(attachment.id) + u".pdf"_s, bytes);
    // The file is left to the system's viewer; a false result means that the launch itself failed.
    if (!m_context.urls().openUrl(QUrl::fromLocalFile(path)))
        throw AppError(u"Dosya açılamadı."_s);
}

QCoro::Task<void> PartDialog::deleteAttachment(PartAttachment attachment)
{
    return m_context.run(this, u"Ek silinemedi"_s, deleteAttachmentBody(attachment));
}

UiTask PartDialog::deleteAttachmentBody(PartAttachment attachment)
{
    const QString question = kindName(attachment.type) + u" silinsin mi?"_s;
    const bool yes = co_await askConfirm(this, u"Onay"_s, question, u"Evet"_s, true, u"Hayır"_s);
    // Declining leaves the list and the server untouched.
    if (!yes)
        co_return;
    PartsRepository parts = m_context.repository<PartsRepository>();
    QCoro::Task<std::optional<WriteFailure>> deleting =
        tryWriteTold(parts.deleteAttachment(attachment.id), u"Ek silinemedi"_s, &m_context.messages());
    const std::optional<WriteFailure> failure = co_await deleting;
    // Reads the list again after a deletion, so the row goes once the server no longer lists the
    // attachment.
    co_await afterAttachmentWrite(failure);
}

QCoro::Task<bool> showPartDialog(PageContext context, QWidget* parent, std::optional<Part> part, bool canDelete)
{
    // The handle is tested again below, because the dialog can be destroyed during the wait, for
    // example together with its parent.
    DialogHandle<PartDialog> dialog(new PartDialog(std::move(context), std::move(part), canDelete, parent));
    co_await openAndWait(dialog.get());
    // Also after a failed save or deletion: another client may have deleted or renamed the part meanwhile.
    co_return dialog && (dialog->changed() || dialog->writeTried());
}

} // namespace talvoro
