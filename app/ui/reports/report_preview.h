#pragma once

#include "ui/page_context.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QBuffer;
class QPdfDocument;
class QScrollArea;
class QPushButton;

namespace talvoro {
class Toast;
class PdfPagesWidget;
} // namespace talvoro

namespace talvoro {

// One finished PDF shown over the whole window (its pages drawn by Qt's PDF module, fitted to the width), with
// print and share, until "Kapat". While a preview is open it holds the window's close request: closing the
// application window only closes the preview.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // Shown over `host` (its whole area); the bytes are kept for the preview's life.
    ReportPreview(PageContext context, QString title, QByteArray pdf, QWidget* host);
    ~ReportPreview() override;

    // Opens a preview over the host and returns when it is closed, or when it goes away with the host; the
    // preview is deleted after the caller resumed, never before.
    static QCoro::Task<void> show(PageContext context, QWidget* host, QString title, QByteArray pdf);

    const QString& title() const { return m_title; }
    QPdfDocument* document() const { return m_document; }
    bool isClosed() const { return m_closed; }
    // The pages whose pictures the preview holds, in order (tests).
    QList<int> renderedPages() const;

public Q_SLOTS:
    // Hides the preview and says so once; the opener owns its deletion.
    void closePreview();
    void print();
    void saveAs();
    void openWithDefaultProgram();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notice(const QString& text);

    QString m_title;
    QByteArray m_pdf;
    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_document = nullptr;
    QScrollArea* m_view = nullptr;
    PdfPagesWidget* m_pages = nullptr;
    Toast* m_toast = nullptr;
    PageContext m_context;
    bool m_closed = false;
};

namespace detail {
// "closed" or "destroyed" of a preview as one signal of an object its awaiting coroutine owns.
class PreviewEnd : public QObject {
    Q_OBJECT
public:
    explicit PreviewEnd(ReportPreview* preview);

Q_SIGNALS:
    void ended();
};
} // namespace detail

} // namespace talvoro
