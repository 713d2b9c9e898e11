#include "core/save_file.h"

#include <QSaveFile>

namespace talvoro {

std::optional<QString> replaceFileWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Flushed before the commit: a commit that flushes the last buffered bytes itself misses their failure (a full
    // disk) and puts the file cut short in place of the earlier one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace talvoro
