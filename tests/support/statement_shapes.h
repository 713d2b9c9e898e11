#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace talvoro::test {

// The shape of a statement as the server received it: every literal (text, number, NULL as a value) becomes ?,
// a list of values after IN and rows of values after VALUES fold into one, white space folds into single blanks.
// Two calls of one statement of the program with other parameters have the same shape.
QString statementShape(const QString& sql);

// How the bounded-reads suite treats a shape of the list.
struct ShapeEntry {
    QString shape;
    // Read-bounded: the statement is run with these SQL expressions in place of its ?, in order.
    bool read = false;
    QStringList args;
    // Not read-bounded (a write, a lock, the connection's own setup): why.
    QString reason;
    int line = 0;
};

// The checked-in list of every shape the program sends (tests/data/statement_shapes.txt), by shape. Throws
// std::runtime_error naming the line when the file is malformed: a shape without its one "read:" or "skip:" line,
// a shape listed twice, or a read whose argument count differs from its ?.
std::map<QString, ShapeEntry> loadStatementShapes(const QString& path);

// The statement of a read entry with its arguments in place of its ?.
QString withArguments(const ShapeEntry& entry);

} // namespace talvoro::test
