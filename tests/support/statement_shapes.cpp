/*
 * Reduces SQL statements to shapes, loads the checked-in list of shapes and turns a read entry
 * back into a statement that can run. The reduction takes quoted text out first, so digits or NULL
 * inside it are not taken for literals, then evens the blanks, which the later patterns count on.
 * The loader accepts a listed shape only if the same reduction leaves it unchanged, so a shape
 * computed from a live statement can match a key of the map.
 */
#include "statement_shapes.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

// Text and quoted strings become ?; names in backquotes stay as they are.
QString withoutStrings(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'`') {
            const qsizetype end = sql.indexOf(u'`', i + 1);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c != u'\'' && c != u'"') {
            out += c;
            continue;
        }
        // A backslash escapes the next character; a doubled quote is one quote inside the string.
        qsizetype j = i + 1;
        for (; j < sql.size(); ++j) {
            if (sql[j] == u'\\') {
                ++j;
            } else if (sql[j] == c) {
                if (j + 1 < sql.size() && sql[j + 1] == c)
                    ++j;
                else
                    break;
            }
        }
        // The string becomes one mark, quotes included: 'it''s' gives ?. An unclosed string runs
        // to the end of the statement, and the outer loop then stops.
        out += u'?';
        i = j;
    }
    return out;
}

QString countArgs(const QString& s)
{
    return QString::number(s.count(u'?'));
}

} // namespace

QString statementShape(const QString& sql)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    // Digits that follow a letter, an underscore or @ belong to a name: T1 stays, LIMIT 10 becomes
    // LIMIT ?.
    static const QRegularExpression number(u"(?<![\\w.$?@])\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?(?![\\w])"_s);
    // IS NULL and NOT NULL are syntax and stay; the lookbehinds match a single blank, so white
    // space must be folded before.
    static const QRegularExpression nullValue(u"(?<!\\bIS )(?<!\\bNOT )\\bNULL\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    // Only a minus after =, (, a comma, < or > is a sign: x = -? becomes x = ?, while a - ? keeps
    // its minus.
    static const QRegularExpression negative(u"([=(,<>] ?)- ?\\?"_s);
    static const QRegularExpression inList(u"\\bIN \\(\\?(?:, \\?)+\\)"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rows(u"(\\((?:\\?, )*\\?\\))(?:, \\((?:\\?, )*\\?\\))+"_s);
    static const QRegularExpression comma(u" ?, ?"_s);

    QString s = withoutStrings(sql);
    s.replace(blanks, u" "_s);
    s.replace(u"( "_s, u"("_s).replace(u" )"_s, u")"_s).replace(comma, u", "_s);
    s = s.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    s.replace(number, u"?"_s);
    s.replace(nullValue, u"?"_s);
    s.replace(negative, u"\\1?"_s);
    // Lists fold once each element is a bare ?: IN (1, -2) has become IN (?, ?) by now and ends as
    // IN (?).
    s.replace(inList, u"IN (?)"_s);
    s.replace(rows, u"\\1"_s);
    return s;
}

std::map<QString, ShapeEntry> loadStatementShapes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    std::map<QString, ShapeEntry> shapes;
    // The shape still waiting for its line. It enters the map only when that line has come, and is
    // then closed, so a second line for it fails.
    std::optional<ShapeEntry> open;
    const auto fail = [&path](int line, const QString& why) {
        return std::runtime_error(u"%1:%2: %3"_s.arg(path).arg(line).arg(why).toStdString());
    };
    for (int n = 1; n <= lines.size(); ++n) {
        const QString& line = lines[n - 1];
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (!line.front().isSpace()) {
            if (open)
                throw fail(open->line, u"the shape has no \"read:\" or \"skip:\" line"_s);
            ShapeEntry entry;
            entry.shape = line.trimmed();
            entry.line = n;
            if (statementShape(entry.shape) != entry.shape)
                throw fail(n, u"not a shape; its shape is: "_s + statementShape(entry.shape));
            if (shapes.count(entry.shape))
                throw fail(n, u"listed twice"_s);
            open = entry;
            continue;
        }
        if (!open)
            throw fail(n, u"a \"read:\" or \"skip:\" line without its shape"_s);
        const QString how = line.trimmed();
        if (how.startsWith(u"read:"_s)) {
            open->read = true;
            const QString args = how.mid(5).trimmed();
            // Splitting an empty text would give one empty argument, so a bare "read:" is kept at
            // none.
            if (!args.isEmpty())
                for (const QString& arg : args.split(u" | "_s))
                    open->args << arg.trimmed();
            if (open->args.size() != open->shape.count(u'?'))
                throw fail(n, u"%1 arguments for %2 ?"_s.arg(open->args.size()).arg(countArgs(open->shape)));
        } else if (how.startsWith(u"skip:"_s)) {
            open->reason = how.mid(5).trimmed();
            if (open->reason.isEmpty())
                throw fail(n, u"a skip says why"_s);
        } else {
            throw fail(n, u"neither \"read:\" nor \"skip:\""_s);
        }
        shapes[open->shape] = *open;
        open.reset();
    }
    if (open)
        throw fail(open->line, u"the shape has no \"read:\" or \"skip:\" line"_s);
    return shapes;
}

// Goes over the shape once, so a ? inside an argument is not filled again: a = ? AND b = ? with 5
// and 'x?' gives a = 5 AND b = 'x?'.
QString withArguments(const ShapeEntry& entry)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : entry.shape) {
        if (c == u'?' && next < entry.args.size())
            out += entry.args[next++];
        else
            out += c;
    }
    return out;
}

} // namespace talvoro::test
