/*
 * Derives file names from titles and saves finished bytes. Both name functions share one character
 * filter, and saving turns a returned error text into an exception.
 */
#include "reports/report_files.h"

#include "core/errors.h"
#include "core/save_file.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
bool allowed(QChar c)
{
    static const QString turkish = u"ÇĞİÖŞÜçğıöşü"_s;
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'
        || turkish.contains(c);
}

// The flag stays set through a run of rejected characters, so only the first adds a "_". The
// underscore itself is not a kept character: "A_/B" gives "A_B". Empty text gives an empty stem.
QString safeStem(const QString& text)
{
    QString out;
    bool inRun = false;
    for (const QChar c : text) {
        if (allowed(c)) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += u'_';
            inRun = true;
        }
    }
    return out;
}
} // namespace

QString documentName(const QString& title)
{
    return safeStem(title) + u".pdf"_s;
}

QString safeFileName(const QString& stem, const QString& extension)
{
    return safeStem(stem) + extension;
}

QString withExtension(const QString& path, const QString& extension)
{
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    // An empty optional means success; otherwise it holds the reason shown to the user.
    if (const std::optional<QString> error = replaceFileWhole(path, bytes))
        throw AppError(u"Dosya kaydedilemedi: "_s + path + u" ("_s + *error + u")"_s);
}

} // namespace talvoro
