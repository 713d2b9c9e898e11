// Sets keys of [Settings] in a SETTINGS.INI by the program's own rules, keeping every other line (the demo
// script points the file at its database without losing the user's colour set or servers).
//   talvoro_settings FILE KEY=VALUE...
#include "core/app_settings.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: talvoro_settings FILE KEY=VALUE...\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        QString text = QFile::exists(path) ? talvoro::AppSettings::readTextFile(path) : QString();
        for (int i = 2; i < argc; ++i) {
            const QString pair = QString::fromUtf8(argv[i]);
            const qsizetype eq = pair.indexOf(u'=');
            if (eq <= 0) {
                std::fprintf(stderr, "talvoro_settings: not KEY=VALUE: %s\n", argv[i]);
                return 2;
            }
            text = talvoro::AppSettings::setIniValue(text, pair.left(eq), pair.mid(eq + 1));
        }
        if (!text.endsWith(u'\n'))
            text += u'\n';
        const QByteArray bytes = text.toUtf8();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "talvoro_settings: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvoro_settings: %s\n", e.what());
        return 1;
    }
    return 0;
}
