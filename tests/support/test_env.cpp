#include "test_env.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace talvoro::test {

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(TALVORO_SOURCE_DIR)).filePath(relative);
}

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return f.readAll();
}

} // namespace talvoro::test
