// An SQLite expression takes its type from its first value that is not NULL: the rows read ahead to
// find it come back in their place, with their values, and the search stops after a bounded number
// of rows.
#include "platform/db/AdoTypes.h"
#include "platform/db/Connection.h"

#include <QTemporaryDir>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace bd::db;

namespace {
bool exec(const QString& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
} // namespace

TEST(SqliteExpressions, TheFirstValueThatIsNotNullGivesTheTypeAndEveryRowComesBackInOrder) {
    QTemporaryDir dir;
    const QString file = dir.filePath("t.db");
    std::string sql = "create table t (id integer, x integer, y real);"
                      "insert into t values (1, NULL, NULL), (2, NULL, 0.5), (3, 4, NULL);"
                      "create table late (id integer, x integer);";
    // a number only after more rows than are read ahead
    sql += "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500) "
           "insert into late select i, case when i = 1500 then 7 end from n;";
    ASSERT_TRUE(exec(file, sql));
    Connection c;
    QString error;
    ASSERT_TRUE(c.open("Provider=SQLite;Data Source=" + file, 10, &error)) << error.toStdString();

    Recordset rs;
    ASSERT_TRUE(rs.open("select id, x * 2 as x2, y * 2 as y2, 'k' || id as k from t order by id", c, &error))
        << error.toStdString();
    EXPECT_EQ(rs.field(1).type, ado::BigInt);
    EXPECT_EQ(rs.field(2).type, ado::Double);
    EXPECT_EQ(rs.field(3).type, ado::VarChar);
    QStringList seen;
    for (; !rs.eof(); rs.moveNext())
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(rs.value(0).toString(), rs.value(1).isNull() ? "-" : rs.value(1).toString(),
                         rs.value(2).isNull() ? "-" : rs.value(2).toString(), rs.value(3).toString());
    EXPECT_EQ(seen, QStringList({"1 - - k1", "2 - 1 k2", "3 8 - k3"}));
    EXPECT_TRUE(rs.lastError().isEmpty()) << rs.lastError().toStdString();

    ASSERT_TRUE(rs.open("select id, x + 0 as x0 from late order by id", c, &error)) << error.toStdString();
    EXPECT_EQ(rs.field(1).type, ado::VarChar);
    int rows = 0;
    QVariant last;
    for (; !rs.eof(); rs.moveNext(), ++rows)
        last = rs.value(1);
    EXPECT_EQ(rows, 1500);
    EXPECT_EQ(last.toString(), "7");
}
