// The user-filter grid built as a user builds it (values picked, "+", "-", Delete, operators chosen)
// over a cube on each engine, native and through ODBC: the pivot shows exactly the rows that the
// engine's own count finds with a condition written by hand.
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "cube/viewer/ValuesQuery.h"
#include "cube/viewer/ViewerTestSupport.h"
#include "cube/viewer/frmSelectDate.h"
#include "cube/viewer/frmSelectNum.h"
#include "cube/viewer/frmSelectText.h"
#include "general/GeneralDb.h"
#include "platform/controlhost/ControlHost.h"
#include "platform/db/DbTestData.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <array>
#include <functional>

using namespace bd;
using bd::grid::Grid;

namespace {

struct Engine {
    const char* name;
    const char* prefix;   // "" = a file; else BD_TEST_<prefix>_*
    const char* provider; // what goes before Server=..., or "csv" for a text file imported
    const char* qtDriver; // for the set-up and the independent count
};

const Engine kEngines[] = {
    {"SQLite", "", "", "QSQLITE"},
    {"Csv", "", "csv", "QSQLITE"}, // counted in a SQLite file of the same rows
    {"MariaDB", "MYSQL", "Provider=MySQLProv;", "QMYSQL"},
    {"PostgreSQL", "PGSQL", "Provider=PostgreSQL OLE DB Provider;", "QPSQL"},
    {"MariaDBOdbc", "MYSQL", "Driver={MariaDB Unicode};", "QMYSQL"},
    {"PostgreSQLOdbc", "PGSQL", "Provider=MSDASQL;Driver={PostgreSQL Unicode};", "QPSQL"},
};

void PrintTo(const Engine& e, std::ostream* os) {
    *os << e.name;
}

// Sales with a blank in a name, a name in mixed case and a reserved word as a name, and times of day.
struct Sale {
    int id;
    const char *region, *product;
    int order;
    double amount;
    const char* sold;
};
const Sale kSales[] = {
    {1, "North", "Laptop", 101, 900, "2024-03-01 00:00:00"},
    {2, "North", "Mouse", 102, 25, "2024-03-05 08:15:00"},
    {3, "South", "Laptop", 103, 950, "2024-03-05 12:30:00"},
    {4, "South", "Mouse", 104, 30, "2024-03-31 23:59:59"},
    {5, "East", "Laptop", 105, 1000, "2024-03-31 12:00:00"},
    {6, "East", "Mouse", 106, 20, "2024-04-01 00:00:00"},
    {7, "West", "Laptop", 107, 880, "2024-02-29 23:00:00"},
    {8, "West", "Mouse", 108, 22, "2024-03-15 09:45:00"},
    {9, "North", "Laptop", 109, 870, "2024-03-20 18:00:00"},
    {10, "South", "Mouse", 110, 28, "2024-03-05 12:00:00"},
};

// The user-filter rows, in the designer's order.
enum FilterRow { RegionRow = 1, ProductRow, OrderRow, SoldRow };

// One thing the user does in the grid.
struct Step {
    enum Kind { Pick, Plus, Minus, Delete, Operator } kind;
    int row;
    QString from, to; // Pick: the values chosen in the picker; Operator: the operator
};
Step pick(int row, const QString& from, const QString& to = {}) {
    return {Step::Pick, row, from, to};
}
Step plus(int row) {
    return {Step::Plus, row, {}, {}};
}
Step minus(int row) {
    return {Step::Minus, row, {}, {}};
}
Step del(int row) {
    return {Step::Delete, row, {}, {}};
}
Step op(int row, const QString& o) {
    return {Step::Operator, row, o, {}};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    // The condition on the table, written by hand; names in {braces} are quoted for the engine.
    QString where;
    bool aggregate = false;   // the cube's query groups by region, the filter is on the sum's alias
    bool accessDates = false; // the designer's engine is ACCESS: "#" around dates
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"an Or group with an empty last row, then another filter",
         {pick(RegionRow, "North"), plus(RegionRow), del(RegionRow + 1), pick(ProductRow + 1, "Laptop")},
         "{Sales Region} = 'North' AND {Product} = 'Laptop'"},
        {"an Or group with an empty first row, then another filter",
         {plus(RegionRow), pick(RegionRow + 1, "South"), pick(ProductRow + 1, "Mouse")},
         "{Sales Region} = 'South' AND {Product} = 'Mouse'"},
        {"an Or group with an empty middle row, then another filter",
         {pick(RegionRow, "North"), plus(RegionRow), plus(RegionRow), del(RegionRow + 1),
          pick(RegionRow + 2, "East"), pick(ProductRow + 2, "Laptop")},
         "{Sales Region} IN ('North', 'East') AND {Product} = 'Laptop'"},
        {"an Or group emptied by \"-\" after an earlier And row",
         {pick(RegionRow, "North"), pick(ProductRow, "Laptop"), plus(ProductRow), minus(ProductRow + 1),
          plus(ProductRow), del(ProductRow + 1), pick(OrderRow + 1, "101")},
         "{Sales Region} = 'North' AND {Product} = 'Laptop' AND {order} > 101"},
        {"an Or group whose every row is empty, then another filter",
         {plus(RegionRow), pick(ProductRow + 1, "Mouse")},
         "{Product} = 'Mouse'"},
        {"a reserved word as a name", {pick(OrderRow, "104")}, "{order} > 104"},
        {"a time of day with >",
         {op(SoldRow, ">"), pick(SoldRow, "2024-03-05 12:00:00")},
         "{sold} > '2024-03-05 12:00:00'"},
        {"Between at times of day",
         {pick(SoldRow, "2024-03-01 00:00:00", "2024-03-31 23:59:59")},
         "{sold} >= '2024-03-01 00:00:00' AND {sold} <= '2024-03-31 23:59:59'"},
        {"Between two times of one day",
         {pick(SoldRow, "2024-03-05 08:00:00", "2024-03-05 12:15:00")},
         "{sold} >= '2024-03-05 08:00:00' AND {sold} <= '2024-03-05 12:15:00'"},
        {"the # delimiter followed by a second filter",
         {pick(SoldRow, "2024-03-05 00:00:00", "2024-03-31 12:00:00"), pick(RegionRow, "South")},
         "{sold} >= '2024-03-05 00:00:00' AND {sold} <= '2024-03-31 12:00:00' AND {Sales Region} = 'South'",
         false,
         true},
        {"an aggregate's alias",
         {pick(1, "1000")},
         "{Sales Region} IN (SELECT {Sales Region} FROM {t} GROUP BY {Sales Region} HAVING SUM(amount) > "
         "1000)",
         true},
    };
    return c;
}

// The cube over one engine's table, its designer filters and its pivot: the count of rows ("n") and
// the sum of their ids ("ids").
class FilterRows : public ::testing::TestWithParam<Engine> {
protected:
    test::TempHome home{true};
    std::optional<dbtest::Server> server;
    QString connectionString, table;
    bd::test::ScopedPrompter prompts;

    bool mysql() const { return QString(GetParam().qtDriver) == "QMYSQL"; }
    bool csv() const { return QString(GetParam().provider) == "csv"; }
    QString q(const QString& name) const {
        if (csv()) return '[' + name + ']'; // as a user writes a text file's names
        return mysql() ? '`' + name + '`' : '"' + name + '"';
    }
    // {name} quoted for the engine, {t} the table.
    QString quoted(QString sql) const {
        for (const char* n : {"Sales Region", "Product", "order", "sold"})
            sql.replace('{' + QString(n) + '}', q(n));
        return sql.replace("{t}", q(table));
    }

    QSqlDatabase database(const QString& name) const {
        if (server) return dbtest::addServerDatabase(GetParam().qtDriver, *server, name);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(home.path("sales.sqlite"));
        return db;
    }

    QString createTable() {
        const QString name = "bd-rows-setup-" + QString(GetParam().name);
        QString error;
        {
            QSqlDatabase db = database(name);
            if (!db.open()) return db.lastError().text();
            const QString stamp = mysql() ? "DATETIME" : server ? "TIMESTAMP" : "TEXT";
            QSqlQuery s(db);
            for (const QString& st :
                 {"DROP TABLE IF EXISTS " + q(table),
                  QStringLiteral("CREATE TABLE %1 (id INTEGER, %2 VARCHAR(20), %3 VARCHAR(20), "
                                 "%4 INTEGER, amount DOUBLE PRECISION, %5 %6)")
                      .arg(q(table), q("Sales Region"), q("Product"), q("order"), q("sold"), stamp)})
                if (!s.exec(st)) error += st + ": " + s.lastError().text();
            s.prepare("INSERT INTO " + q(table) + " VALUES (?, ?, ?, ?, ?, ?)");
            QString text = "id,Sales Region,Product,order,amount,sold\r\n";
            for (const Sale& r : kSales) {
                text += QStringLiteral("%1,%2,%3,%4,%5,%6\r\n")
                            .arg(r.id)
                            .arg(r.region, r.product)
                            .arg(r.order)
                            .arg(r.amount)
                            .arg(r.sold);
                for (const QVariant& v : {QVariant(r.id), QVariant(r.region), QVariant(r.product),
                                          QVariant(r.order), QVariant(r.amount), QVariant(r.sold)})
                    s.addBindValue(v);
                if (!s.exec()) error += s.lastError().text();
            }
            if (csv() && !test::writeFile(home.path(table), text.toUtf8())) error += "cannot write " + table;
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }

    // The engine's own count and sum of ids of the rows the condition keeps.
    std::pair<double, double> expected(const QString& where) const {
        const QString name = "bd-rows-count-" + QString(GetParam().name);
        std::pair<double, double> out{-1, -1};
        {
            QSqlDatabase db = database(name);
            EXPECT_TRUE(db.open());
            QSqlQuery s(db);
            const QString sql = "SELECT COUNT(*), SUM(id) FROM " + q(table) + " WHERE " + quoted(where);
            EXPECT_TRUE(s.exec(sql) && s.next())
                << sql.toStdString() << ": " << s.lastError().text().toStdString();
            out = {s.value(0).toDouble(), s.value(1).toDouble()};
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    void SetUp() override {
        const Engine& e = GetParam();
        table = "bd_rows_" + QString(e.name).toLower();
        if (*e.prefix) {
            server = dbtest::server(e.prefix);
            if (!server) {
                BD_SKIP_MISSING() << "no " << e.prefix << " test server";
            }
            connectionString = QStringLiteral("%1Server=%2;Port=%3;Database=%4;User ID=%5;Password=%6")
                                   .arg(e.provider, server->host)
                                   .arg(server->port)
                                   .arg(server->db, server->user, server->password);
        } else if (csv()) {
            table = "sales.csv";
            connectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.path(table) +
                               ";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
        } else {
            connectionString = "Provider=SQLite;Data Source=" + home.path("sales.sqlite");
        }
        QString error;
        ASSERT_TRUE(controlhost::RegisterControlLibrary(BD_APP_DIR "/libspanwell.so", &error))
            << error.toStdString();
        ASSERT_EQ(createTable(), QString());
    }

    // A viewer on the cube: the designer's fields and filters, the user-filter grid rebuilt from them,
    // and the pivot's first result.
    void openCube(test::LinkedViewer& w, const Case& c) {
        Campos& d = *w.c;
        Cubo& v = *w.v;
        const QString columns =
            q("Sales Region") + ", " + q("Product") + ", " + q("order") + ", amount, " + q("sold");
        const QString sql = c.aggregate
                                ? QStringLiteral("SELECT %1, SUM(amount) AS total, COUNT(*) AS n, SUM(id) AS "
                                                 "ids FROM %2 GROUP BY %1")
                                      .arg(q("Sales Region"), q(table))
                                : "SELECT id AS ids, 1 AS n, " + columns + " FROM " + q(table);
        w.cube->CubeConnectionString = connectionString;
        w.cube->CubeSqlQuery = sql;
        d.txtConeccion->setPlainText(connectionString);
        d.txtQuery->setPlainText(sql);
        if (c.accessDates) {
            d.cmbEngine->setCurrentText("ACCESS");
            d.VerificarMotorDB();
            ASSERT_EQ(d.txtDateIndicator->text(), "#");
        }
        ASSERT_EQ(d.txtDBHourFormat->text(), " HH:MM:SS"); // the designer's initial syntax

        // Name and type class of each field, as field discovery finds them.
        static const std::vector<std::pair<const char*, const char*>> plainFields = {
            {"ids", "ISNUMERIC"},  {"n", "ISNUMERIC"},     {"Sales Region", "ISTEXT"},
            {"Product", "ISTEXT"}, {"order", "ISNUMERIC"}, {"amount", "ISNUMERIC"},
            {"sold", "ISDATE"}};
        static const std::vector<std::pair<const char*, const char*>> groupedFields = {
            {"Sales Region", "ISTEXT"}, {"total", "ISNUMERIC"}, {"n", "ISNUMERIC"}, {"ids", "ISNUMERIC"}};
        int r = 1;
        for (const auto& [name, cls] : c.aggregate ? groupedFields : plainFields) {
            d.spCam->setText(Campos::ColCampo, r, name);
            d.spCam->setCellTag(Campos::ColTipoCampo, r++, cls);
        }
        ASSERT_TRUE(General::AbrirConexion(*w.cube));
        // The designer's filters: field, operator and type class.
        static const std::vector<std::array<const char*, 3>> plainFilters = {{"Sales Region", "=", "ISTEXT"},
                                                                             {"Product", "=", "ISTEXT"},
                                                                             {"order", ">", "ISNUMERIC"},
                                                                             {"sold", "Between", "ISDATE"}};
        static const std::vector<std::array<const char*, 3>> groupedFilters = {{"total", ">", "ISNUMERIC"}};
        const auto& filters = c.aggregate ? groupedFilters : plainFilters;
        Grid& fil = *d.spFil;
        r = 1;
        for (const auto& [field, oper, cls] : filters) {
            fil.setText(Campos::ColFiltroCampo, r, field);
            fil.setText(Campos::ColFiltroUsuario, r, "1");
            fil.setText(Campos::ColOperador, r, oper);
            fil.setCellTag(Campos::ColOperador, r, cls);
            fil.setCellTag(
                Campos::ColSQLValores, r++,
                bd::ValuesQuery::Compose("TBL --> " + table, field, "", "OTHER", w.cube->CnnSql.get()));
        }
        v.SetToolChecked(Cubo::ToolFilterPane, true);
        v.ColorcarGrillaFiltros(false, true, false);
        ASSERT_EQ(v.spUsrFil->maxRows(), int(filters.size()));

        pivot::PivotTable& dc = *v.DC;
        dc.setConnectionString(connectionString);
        dc.setRecordSource(sql);
        ASSERT_TRUE(dc.setAfterSql(true)) << dc.lastError().toStdString();
        dc.addField("n", "n", pivot::DataArea)->setAggregate(pivot::Agg::Sum);
        dc.addField("ids", "ids", pivot::DataArea)->setAggregate(pivot::Agg::Sum);
        ASSERT_TRUE(dc.recalculate()) << dc.lastError().toStdString();
    }

    // What the user picks in the row's picker, whichever it is; false when the picker does not offer
    // the value.
    void run(Cubo& v, const Step& s) {
        Grid& g = *v.spUsrFil;
        switch (s.kind) {
        case Step::Pick: {
            bool offered = true;
            bd::test::ScopedDialogHandler handler([&](QDialog* d) {
                if (auto* f = qobject_cast<frmSelectText*>(d)) {
                    f->FText->setCurrentIndex(f->FText->findText(s.from));
                    offered = f->FText->currentIndex() >= 0;
                    f->cmdAceptar->click();
                } else if (auto* f = qobject_cast<frmSelectNum*>(d)) {
                    f->FText->setText(s.from);
                    f->TText->setText(s.to);
                    f->cmdAceptar->click();
                } else if (auto* f = qobject_cast<frmSelectDate*>(d)) {
                    const QDateTime from = frmSelectDate::ReadDate(s.from);
                    f->FDate->setDateTime(from);
                    f->FHour->setTime(from.time());
                    if (!s.to.isEmpty()) {
                        const QDateTime to = frmSelectDate::ReadDate(s.to);
                        f->TDate->setDateTime(to);
                        f->THour->setTime(to.time());
                    }
                    f->cmdAceptar->click();
                }
                return int(QDialog::Accepted);
            });
            emit g.buttonClicked(Cubo::ColUsrDesde, s.row, 0);
            EXPECT_TRUE(offered) << s.from.toStdString() << " is not in the list of row " << s.row;
            EXPECT_EQ(g.typeButtonText(Cubo::ColUsrDesde, s.row).left(s.from.size()), s.from);
            break;
        }
        case Step::Plus:
            emit g.buttonClicked(Cubo::ColUsrAgregarOr, s.row, 0);
            break;
        case Step::Minus: {
            const bool orRow = g.cellType(Cubo::ColUsrAgregarOr, s.row) != bd::grid::TypeButton;
            if (orRow) prompts->answer(os::Answer::Yes);
            emit g.buttonClicked(Cubo::ColUsrQuitar, s.row, 0);
            if (orRow && !prompts->prompts.isEmpty() &&
                prompts->prompts.last().text == "Are you sure to remove this row ?")
                prompts->prompts.removeLast(); // the question an Or row's removal asks
            break;
        }
        case Step::Delete:
            g.setActiveCell(Cubo::ColUsrCampo, s.row);
            emit g.keyDown(46, 0);
            break;
        case Step::Operator:
            g.setText(Cubo::ColUsrOperador, s.row, s.from);
            emit g.comboSelChange(Cubo::ColUsrOperador, s.row);
            break;
        }
    }

    // The grand totals of n and ids as the pivot shows them.
    static std::pair<double, double> shown(const pivot::PivotTable& dc) {
        std::pair<double, double> out{-1, -1};
        const int last = dc.resultRows() - 1;
        for (int c = 0; last >= 0 && c < dc.resultColumns(); ++c) {
            const pivot::PivotField* f = dc.dataFieldAt(last, c);
            if (f && f->name() == "n") out.first = dc.cellValue(last, c).toDouble();
            if (f && f->name() == "ids") out.second = dc.cellValue(last, c).toDouble();
        }
        return out;
    }
};

TEST_P(FilterRows, ThePivotShowsExactlyTheRowsTheEngineCounts) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        test::LinkedViewer w;
        openCube(w, c);
        if (HasFatalFailure()) return;
        for (const Step& s : c.steps)
            run(*w.v, s);
        const auto want = expected(c.where);
        ASSERT_GT(want.first, 0) << "each case keeps some rows";
        EXPECT_EQ(shown(*w.v->DC), want) << w.c->UltimaConsultaSQL.toStdString();
        EXPECT_TRUE(prompts->prompts.isEmpty()) << prompts->texts().join(" / ").toStdString();
        EXPECT_TRUE(prompts->queue.isEmpty());
        prompts->prompts.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, FilterRows, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
