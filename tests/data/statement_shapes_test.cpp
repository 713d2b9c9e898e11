// The shape of a statement as the walk records it and the list of shapes that the bounded-reads suite runs.
#include "statement_shapes.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

// A shape is the statement with its values replaced by ? and its white space made uniform. Lists
// after IN and rows after VALUES shrink to one, so three machines or one give the same shape,
// while the arguments of a CALL keep their number.
TEST(StatementShapeTest, CallsOfOneStatementWithOtherValuesHaveOneShape)
{
    // The minus shows how context decides: in A = -4 it follows an operator and belongs to the
    // value, giving A = ?, but after NOW() it is a subtraction and stays. NULL likewise becomes ?
    // as an argument and stays after IS.
    const struct {
        const char* what;
        QString sql;
        QString shape;
    } cases[] = {
        {"texts and numbers", u"SELECT * FROM mylog WHERE MACHINEID = 'M01' AND TARIH = '2026-12-01' LIMIT 10"_s,
         u"SELECT * FROM mylog WHERE MACHINEID = ? AND TARIH = ? LIMIT ?"_s},
        {"a quote inside a text, escaped both ways", u"UPDATE parts SET NOTE = 'it\\'s ''x''' WHERE ID = 3"_s,
         u"UPDATE parts SET NOTE = ? WHERE ID = ?"_s},
        {"decimals, exponents and a negative value", u"SELECT 1.5, 2e-3 FROM t WHERE A = -4 AND B > - 2"_s,
         u"SELECT ?, ? FROM t WHERE A = ? AND B > ?"_s},
        {"a subtraction keeps its minus", u"SELECT NOW() - INTERVAL 3 DAY"_s, u"SELECT NOW() - INTERVAL ? DAY"_s},
        {"digits inside names stay", u"SELECT ADET2, `t1`.X FROM t1 WHERE C9 = 9"_s,
         u"SELECT ADET2, `t1`.X FROM t1 WHERE C9 = ?"_s},
        {"a NULL value is a value, IS NULL is not", u"CALL P(NULL, 'a') ; "_s, u"CALL P(?, ?)"_s},
        {"IS NULL and IS NOT NULL stay", u"SELECT 1 FROM t WHERE A IS NULL AND B is not null"_s,
         u"SELECT ? FROM t WHERE A IS NULL AND B is not null"_s},
        {"lists of any length after IN", u"SELECT 1 FROM t WHERE M IN ('M01','M02' , 'M03') AND N IN (4)"_s,
         u"SELECT ? FROM t WHERE M IN (?) AND N IN (?)"_s},
        {"rows of values", u"INSERT INTO t (A, B) VALUES (1, 'x'), (2, 'y'),(3,NULL)"_s,
         u"INSERT INTO t (A, B) VALUES (?, ?)"_s},
        {"white space of every kind", u"  SELECT\n\tA ,B\r\n FROM ( t )  "_s, u"SELECT A, B FROM (t)"_s},
        {"a text holding what looks like SQL", u"SELECT 'a, b -- ( 1' FROM t"_s, u"SELECT ? FROM t"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statementShape(c.sql), c.shape);
        // The list file holds shapes, and its loader refuses a line that is not one, so taking the
        // shape of a shape must change nothing.
        EXPECT_EQ(statementShape(c.shape), c.shape) << "a shape is its own shape";
    }
}

TEST(StatementShapeTest, TheListGivesEachShapeItsArgumentsOrItsReason)
{
    TempFolder folder;
    // A shape starts at the margin and the indented line below it says what to do with it: read
    // with arguments, or skip with a reason. Comments and blank lines may stand between entries.
    folder.write(u"shapes.txt"_s,
                 "# a comment\n"
                 "SELECT A FROM t WHERE B = ? AND C < ?\n"
                 "  read: 'M01' | CURRENT_DATE - INTERVAL 1 DAY\n"
                 "\n"
                 "DELETE FROM t WHERE B = ?\n"
                 "  skip: a write\n");
    const auto shapes = loadStatementShapes(folder.file(u"shapes.txt"_s));
    ASSERT_EQ(shapes.size(), 2u);
    const ShapeEntry& read = shapes.at(u"SELECT A FROM t WHERE B = ? AND C < ?"_s);
    EXPECT_TRUE(read.read);
    // Arguments are split at | and put in for each ? in turn as raw SQL. That is why a text brings
    // its own quotes and an expression such as CURRENT_DATE can be used.
    EXPECT_EQ(withArguments(read), u"SELECT A FROM t WHERE B = 'M01' AND C < CURRENT_DATE - INTERVAL 1 DAY"_s);
    const ShapeEntry& write = shapes.at(u"DELETE FROM t WHERE B = ?"_s);
    EXPECT_FALSE(write.read);
    EXPECT_EQ(write.reason, u"a write"_s);
    // The line of the shape itself, counted from 1 with comments and blank lines included: comment
    // 1, shape 2, read 3, blank 4, DELETE 5.
    EXPECT_EQ(write.line, 5);
}

TEST(StatementShapeTest, AMalformedListIsRefusedWithItsLine)
{
    const struct {
        const char* what;
        const char* text;
        const char* said;
    } cases[] = {
        {"no read or skip", "SELECT ? FROM t\nSELECT ? FROM u\n  skip: x\n", ":1: the shape has no"},
        {"none at the end", "SELECT ? FROM t\n", ":1: the shape has no"},
        {"too few arguments", "SELECT ? FROM t WHERE A = ?\n  read: 1\n", ":2: 1 arguments for 2 ?"},
        {"listed twice", "SELECT ? FROM t\n  skip: x\nSELECT ? FROM t\n  skip: y\n", ":3: listed twice"},
        {"not a shape", "SELECT 1 FROM t\n  skip: x\n", ":1: not a shape"},
        {"a skip without its reason", "SELECT ? FROM t\n  skip:\n", ":2: a skip says why"},
        {"a line of neither kind", "SELECT ? FROM t\n  run: 1\n", ":2: neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write(u"shapes.txt"_s, c.text);
        try {
            loadStatementShapes(folder.file(u"shapes.txt"_s));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Only a piece of the message is compared. The colon in front of the number keeps :1:
            // from matching a line such as 11.
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}
