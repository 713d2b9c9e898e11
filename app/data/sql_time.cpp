#include "data/sql_time.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

std::optional<QDateTime> parseSqlDateTime(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.size() < 19 || (t.size() > 19 && t[19] != QLatin1Char('.')))
        return std::nullopt;
    const QDateTime dt = QDateTime::fromString(t.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace talvoro
