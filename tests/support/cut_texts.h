#pragma once

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace talvoro::test {

// Names at their column's full length: a machine's MACHINETEXT (100) and a person's ADSOYAD (100).
inline const QString kLongMachineText = QString::fromUtf16(
    u"CNC-03 Çift İş Milli Dik İşlem Merkezi Güneşli Şişecam Özel Üretim Hattı Ölçüm İstasyonu Ğ Ü Ş İ Ö Ç");
inline const QString kLongPersonName = QString::fromUtf16(
    u"Ayşegül Şükriye Gülşen Özdemiroğlu Çağlayangil İnceöz Ünlüsoy Iğdırlıoğlu Şahinbaş Öztürkmen Küçükçe");

// The one-line label texts under `root` that a user cannot read whole: wider than the part of their label that
// shows (its own width, or a parent's edge that clips it sideways) and neither shown whole as the tooltip of the
// label or of a parent. A label that cuts its own text with an ellipsis keeps what it shows short enough to fit.
inline QStringList silentlyCutTexts(const QWidget* root)
{
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (label->window() != root->window() || !label->isVisibleTo(root) || label->wordWrap() || text.isEmpty()
            || text.contains(u'\n') || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        const QRect content = label->contentsRect();
        int left = label->mapTo(root, content.topLeft()).x();
        int right = left + content.width();
        for (const QWidget* w = label->parentWidget(); w && w != root->parentWidget(); w = w->parentWidget()) {
            const int x = w->mapTo(root, QPoint()).x();
            left = std::max(left, x);
            right = std::min(right, x + w->width());
        }
        if (label->fontMetrics().horizontalAdvance(text) <= right - left)
            continue;
        bool told = false;
        for (const QWidget* w = label; w && !told; w = w->parentWidget())
            told = w->toolTip().contains(text);
        if (!told)
            cut << text;
    }
    return cut;
}

// The visible widgets under `root` (a window) that a user cannot see whole: reaching past the window's edge or past
// their parent's, or a word-wrapped label lower than its text needs at its width. Each named by its class and text.
// Widgets inside a scroll area's view are left out: that view shows a part of them by design.
inline QStringList cutOffWidgets(const QWidget* root)
{
    QStringList cut;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        bool scrolled = false;
        for (const QWidget* p = w->parentWidget(); p && p != root && !scrolled; p = p->parentWidget())
            scrolled = p->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (scrolled)
            continue;
        QString name = QString::fromLatin1(w->metaObject()->className());
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label)
            name += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
        if (!root->rect().contains(QRect(w->mapTo(root, QPoint()), w->size())))
            cut << name + QStringLiteral(": past the window's edge");
        else if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
            cut << name + QStringLiteral(": past its parent's edge");
        else if (label && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            cut << name + QStringLiteral(": lower than its text");
    }
    return cut;
}

} // namespace talvoro::test
