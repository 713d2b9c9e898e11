/*
 * Shows a finished PDF as an overlay over a host widget, with printing, saving and opening in
 * another program. ReportPreview::show creates the overlay and waits until it is closed or
 * destroyed; closing hides it, ends its hold on the window's close request and emits closed(), and
 * the waiting coroutine then schedules its deletion. The pages are drawn by a tall widget inside a
 * scroll area, which is measured again when the document becomes ready or the viewport changes
 * size. Both the document and the export actions work from the same bytes in m_pdf.
 */
#include "ui/reports/report_preview.h"

#include "core/errors.h"
#include "core/friendly_error.h"
#include "core/private_files.h"
#include "reports/report_files.h"
#include "ui/widgets/toast.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPdfDocument>
#include <QPushButton>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// The pages of the document one under the other, as wide as the view; a page is drawn when it comes into
// sight and kept until the width changes.
class PdfPagesWidget : public QWidget {
public:
    PdfPagesWidget(QPdfDocument* document, QWidget* parent) : QWidget(parent), m_document(document)
    {
        // paintEvent fills the whole exposed area itself, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Has to run again whenever the page count or the view's width changes, since the widget's
    // fixed height is the sum of the page heights and gaps. A view 800 wide gives pages of 800 -
    // 24 = 776.
    void fitWidth(int width)
    {
        m_pageWidth = std::max(200, width - 2 * kGap);
        // The kept pictures were rendered for the old page width.
        m_cache.clear();
        int height = kGap;
        for (int i = 0; i < m_document->pageCount(); ++i)
            height += pageHeight(i) + kGap;
        setFixedSize(width, height);
        update();
    }

    QList<int> renderedPages() const
    {
        QList<int> pages = m_cache.keys();
        // QHash returns its keys in no particular order.
        std::sort(pages.begin(), pages.end());
        return pages;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x52, 0x56, 0x59));
        // The page positions are not stored. This walk, the one in dropFarPages and the sum in
        // fitWidth must use the same gap and heights, or pages would be painted in one place and
        // kept or dropped by another.
        int y = kGap;
        for (int i = 0; i < m_document->pageCount(); ++i) {
            const QRect page(kGap, y, m_pageWidth, pageHeight(i));
            if (page.intersects(event->rect())) {
                // Rendered in device pixels to stay sharp: at a ratio of 1.5 a page 600 wide
                // becomes a picture 900 wide, and the ratio set on the image below brings it back
                // to 600.
                if (!m_cache.contains(i))
                    m_cache.insert(i, m_document->render(i, page.size() * devicePixelRatioF()));
                QImage image = m_cache.value(i);
                image.setDevicePixelRatio(devicePixelRatioF());
                // The paper: it shows wherever the picture is transparent, or when rendering gave
                // no picture.
                painter.fillRect(page, Qt::white);
                painter.drawImage(page.topLeft(), image);
            }
            y += page.height() + kGap;
        }
        dropFarPages();
    }

private:
    static constexpr int kGap = 12;

    // A page's picture is kept while the page lies within a view's height of what is shown, so scrolling back a
    // little does not draw it again; one read to the end of a long report would otherwise hold every page.
    void dropFarPages()
    {
        const QRect shown = visibleRegion().boundingRect();
        // With a view 500 high showing 1000 to 1500, pages that touch 500 to 2000 stay.
        const QRect near = shown.adjusted(0, -shown.height(), 0, shown.height());
        int y = kGap;
        for (int i = 0; i < m_document->pageCount(); ++i) {
            const QRect page(kGap, y, m_pageWidth, pageHeight(i));
            if (!page.intersects(near))
                m_cache.remove(i);
            y += page.height() + kGap;
        }
    }

    int pageHeight(int page) const
    {
        // Keeps the page's proportions: 595 by 842 points at a width of 600 gives 849. A page
        // without a width is taken as square, which also avoids dividing by zero.
        const QSizeF points = m_document->pagePointSize(page);
        return points.width() > 0 ? int(m_pageWidth * points.height() / points.width()) : m_pageWidth;
    }

    QPdfDocument* m_document;
    int m_pageWidth = 600;
    QHash<int, QImage> m_cache;
};

ReportPreview::ReportPreview(PageContext context, QString title, QByteArray pdf, QWidget* host)
    : QWidget(host), m_title(std::move(title)), m_pdf(std::move(pdf)), m_context(std::move(context))
{
    setAutoFillBackground(true);
    const AppColors colors = AppColors::of(host);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors.surface);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto* bar = new QHBoxLayout;
    auto* heading = new QLabel(m_title, this);
    heading->setObjectName(u"previewTitle"_s);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette headingPalette = heading->palette();
    headingPalette.setColor(QPalette::WindowText, colors.text);
    heading->setPalette(headingPalette);
    bar->addWidget(heading, 1);

    auto* printButton = new QToolButton(this);
    printButton->setObjectName(u"previewPrint"_s);
    setThemedIcon(printButton, u"print"_s, u"@text"_s);
    printButton->setText(u"Yazdır"_s);
    printButton->setToolTip(u"Yazdır"_s);
    connect(printButton, &QToolButton::clicked, this, &ReportPreview::print);
    bar->addWidget(printButton);

    auto* shareButton = new QToolButton(this);
    shareButton->setObjectName(u"previewShare"_s);
    setThemedIcon(shareButton, u"share"_s, u"@text"_s);
    shareButton->setText(u"Paylaş"_s);
    shareButton->setToolTip(u"Paylaş"_s);
    shareButton->setPopupMode(QToolButton::InstantPopup);
    auto* shareMenu = new QMenu(shareButton);
    shareMenu->addAction(u"Farklı kaydet..."_s, this, &ReportPreview::saveAs);
    shareMenu->addAction(u"Varsayılan programla aç"_s, this, &ReportPreview::openWithDefaultProgram);
    shareButton->setMenu(shareMenu);
    bar->addWidget(shareButton);

    // The overlay colour is opaque: hover and the open menu take a light tint of it, or the text disappears.
    const auto tint = [&colors](double opacity) {
        const QColor c = AppColors::withOpacity(colors.overlay, opacity);
        return u"rgba(%1,%2,%3,%4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    const QString flat = u"QToolButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 6px; "
                         u"padding: 5px 10px; } QToolButton:hover { background: %3; } "
                         u"QToolButton:pressed, QToolButton:open { background: %4; } "
                         u"QToolButton::menu-indicator { image: none; }"_s.arg(colors.text.name(), colors.border.name(),
                                                                               tint(0.08), tint(0.14));
    for (QToolButton* b : {printButton, shareButton}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setStyleSheet(flat);
        b->setCursor(Qt::PointingHandCursor);
    }

    auto* close = new QPushButton(u"Kapat"_s, this);
    setThemedIcon(close, u"close"_s, u"@onPrimary"_s);
    close->setObjectName(u"previewClose"_s);
    setThemedStyleSheet(close,
                        u"QPushButton { background: @primary; color: @onPrimary; border: none; border-radius: 6px; "
                        u"padding: 6px 14px; font-weight: 600; }"_s);
    connect(close, &QPushButton::clicked, this, &ReportPreview::closePreview);
    bar->addWidget(close);
    layout->addLayout(bar);

    m_toast = new Toast(this);

    // The buffer reads m_pdf in place rather than a copy, so the bytes must not change while the
    // document is in use.
    m_buffer = new QBuffer(&m_pdf, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(this);
    m_document->load(m_buffer);
    m_view = new QScrollArea(this);
    m_view->setObjectName(u"previewView"_s);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages = new PdfPagesWidget(m_document, m_view);
    m_view->setWidget(m_pages);
    // The viewport is watched, not the scroll area, because its width leaves out the vertical
    // scroll bar. The filter uses m_pages, which therefore has to exist by now.
    m_view->viewport()->installEventFilter(this);
    layout->addWidget(m_view, 1);
    // Loading started before this connection, so a document that is ready already sends no signal
    // here; the direct call to fitWidth covers that case.
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready)
            m_pages->fitWidth(m_view->viewport()->width());
    });
    m_pages->fitWidth(m_view->viewport()->width());

    // As a child of the host the preview does not follow its size by itself; the event filter
    // copies each later resize.
    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    // The window's close request only closes the preview; the hold ends with closePreview or with this object.
    m_context.window().holdClose(this, [this] { closePreview(); });
    raise();
    // Qualified because the static show of this class hides the one from QWidget.
    QWidget::show();
    setFocus();
}

QList<int> ReportPreview::renderedPages() const
{
    return m_pages->renderedPages();
}

// The close hold ends by itself with this object.
ReportPreview::~ReportPreview() = default;

void ReportPreview::closePreview()
{
    // The close button and a queued close request can both arrive here; the flag lets closed() go
    // out only once.
    if (m_closed)
        return;
    m_closed = true;
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Released now rather than on destruction, as the hidden object lives on until it is deleted
    // and would go on refusing the window's close requests.
    m_context.window().releaseClose(this);
    Q_EMIT closed();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Once closed, the hidden preview no longer follows the sizes of the host or the viewport.
    if (!m_closed) {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        if (watched == m_view->viewport() && event->type() == QEvent::Resize)
            m_pages->fitWidth(m_view->viewport()->width());
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::notice(const QString& text)
{
    m_toast->showText(text);
    m_toast->raise();
}

void ReportPreview::print()
{
    // Only a failure is reported; a print that succeeded or was cancelled by the user passes
    // silently.
    if (m_context.printing().printPdf(this, m_pdf, documentName(m_title)) == PrintResult::failed)
        notice(u"Belge yazdırılamadı."_s);
}

void ReportPreview::saveAs()
{
    const std::optional<QString> path = m_context.files().saveFileInLastFolder(
        this, u"PDF kaydet"_s, documentName(m_title), {{u"PDF dosyaları"_s, {u"pdf"_s}}});
    if (!path)
        return;
    const QString target = withExtension(*path, u".pdf"_s);
    // An AppError is shown with its own message alone, while other exceptions get a prefix and a
    // text from friendlyError.
    try {
        saveFileAtomically(target, m_pdf);
    } catch (const AppError& e) {
        notice(e.message()); // already names the file that could not be saved
    } catch (const std::exception& e) {
        notice(u"Dosya kaydedilemedi: "_s + friendlyError(e));
    }
}

void ReportPreview::openWithDefaultProgram()
{
    // A program that could not be started is turned into an exception, so it ends in the same
    // notice as a file that could not be written.
    try {
        const QString path = writePrivateFile(documentName(m_title), m_pdf);
        if (!m_context.urls().openUrl(QUrl::fromLocalFile(path)))
            throw AppError(u"Varsayılan program başlatılamadı."_s);
    } catch (const std::exception& e) {
        notice(u"Dosya açılamadı: "_s + friendlyError(e));
    }
}

// Joins the two ways a preview can end into one signal: closed() when it is dismissed, destroyed()
// when it goes away without that. A closed preview that is deleted later would send ended twice
// while this object lives; the waiting coroutine needs just the first.
detail::PreviewEnd::PreviewEnd(ReportPreview* preview)
{
    connect(preview, &ReportPreview::closed, this, &PreviewEnd::ended);
    connect(preview, &QObject::destroyed, this, &PreviewEnd::ended);
}

QCoro::Task<void> ReportPreview::show(PageContext context, QWidget* host, QString title, QByteArray pdf)
{
    // The pointer turns null if the host destroys the preview during the wait, which the check
    // after the wait relies on.
    QPointer<ReportPreview> preview = new ReportPreview(std::move(context), std::move(title), std::move(pdf), host);
    // Awaited on an object this coroutine owns: the resume comes even when the preview dies with its host.
    const auto end = std::make_unique<detail::PreviewEnd>(preview.data());
    co_await qCoro(end.get(), &detail::PreviewEnd::ended);
    // deleteLater rather than delete, because the coroutine can resume while the preview is still
    // inside closePreview, emitting closed().
    if (preview)
        preview->deleteLater();
}

} // namespace talvoro
