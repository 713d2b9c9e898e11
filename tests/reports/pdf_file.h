#pragma once

// PDFs of the report tests read back with poppler.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <gtest/gtest.h>

namespace talvoro::test {

using namespace Qt::Literals::StringLiterals;

inline QString tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF written to a file for poppler.
class PdfFile {
public:
    // With TALVORO_REPORT_OUT set, a copy goes there under the name, for looking at it.
    explicit PdfFile(const QByteArray& bytes, const QString& name = {}) : m_path(m_dir.filePath(u"r.pdf"_s))
    {
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT");
        if (!out.isEmpty() && !name.isEmpty()) {
            QFile copy(out + u"/"_s + name);
            if (copy.open(QIODevice::WriteOnly))
                copy.write(bytes);
        }
    }
    int pages() const
    {
        const QString info = tool(u"pdfinfo"_s, {m_path});
        for (const QString& line : info.split(u'\n')) {
            if (line.startsWith(u"Pages:"_s))
                return line.mid(6).trimmed().toInt();
        }
        return 0;
    }
    QString text(int page = 0) const
    {
        QStringList args{u"-layout"_s};
        if (page > 0)
            args << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
        return tool(u"pdftotext"_s, args << m_path << u"-"_s);
    }
    QString fonts() const { return tool(u"pdffonts"_s, {m_path}); }
    QString info() const { return tool(u"pdfinfo"_s, {m_path}); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};


// A column width as the spreadsheet shows it: the file keeps it with the default font's padding (5 of 7 pixels).
inline double shown(std::optional<double> stored)
{
    return stored ? *stored - 182.0 / 256.0 : -1;
}

} // namespace talvoro::test
