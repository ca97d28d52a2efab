#pragma once
// The example cube in a linked viewer, for the tests of the user-filter grid and its value pickers.
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "cube/viewer/ViewerTestSupport.h"
#include "platform/os/AppPath.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariantList>
#include <gtest/gtest.h>

namespace bd::test {

struct UserFilterFixture : ::testing::Test {
    TempHome home{true};
    LinkedViewer w;
    ScopedPrompter prompts;
    grid::Grid& g() { return *w.v->spUsrFil; }

    void SetUp() override {
        QString error;
        ASSERT_TRUE(FillExampleCube(w, &error)) << error.toStdString();
    }
    // Did the last action run the query?
    bool refreshed() {
        const bool ran = !w.c->UltimaConsultaSQL.isEmpty();
        w.c->UltimaConsultaSQL.clear();
        return ran;
    }
    // The pivot's grand total of Amount (0 when it shows no rows).
    double totalAmount() {
        const int r = w.v->DC->resultRows() - 1;
        if (r < 0) return 0;
        EXPECT_EQ(w.v->DC->rowHeaderText(r, 0), "Grand Total");
        return w.v->DC->cellValue(r, 0).toDouble();
    }
    // SQLite's own sum of Amount over the rows the condition keeps (all rows without one), the values
    // bound, never written.
    double sumOf(const QString& where, const QVariantList& values = {}) {
        const QString name = QUuid::createUuid().toString();
        double out = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(os::AppPath() + "/Example.sqlite");
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(
                q.prepare("SELECT SUM(Amount) FROM Sales" + (where.isEmpty() ? "" : " WHERE " + where)));
            for (const QVariant& v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec());
            EXPECT_TRUE(q.next());
            out = q.value(0).toDouble();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
};

} // namespace bd::test
