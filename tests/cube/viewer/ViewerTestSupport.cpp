#include "cube/viewer/ViewerTestSupport.h"
#include "common/Seams.h"

#include "general/General.h"
#include "general/GeneralGrid.h"
#include "platform/grid/GridStore.h"
#include "platform/os/Clock.h"
#include "platform/osui/Desktop.h"

#include <QFile>
#include <random>
#include <sqlite3.h>

namespace bd::test {

LinkedViewer::LinkedViewer() {
    cube = new InsCube;
    cube->CubeId = "Cube";
    v = new Cubo;
    v->VinsCube = cube;
    auto* d = new Campos;
    d->SaveInitialOptions();
    d->VinsCube = cube;
    d->VCubo = v;
    d->Recarga = true;
    v->Vcampos = d;
    c = d;
}

LinkedViewer::~LinkedViewer() {
    if (v) {
        v->Salvar = false;
        delete v.data(); // takes its designer and cube along
    }
}

namespace {
bool exec(sqlite3* db, const char* sql, QString* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = QString::fromUtf8(msg ? msg : "sqlite error");
    sqlite3_free(msg);
    return false;
}
} // namespace

bool WriteExampleDatabase(const QString& path, QString* error) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        if (error) *error = "cannot create " + path;
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(
        db,
        "CREATE TABLE Sales (SaleId INTEGER PRIMARY KEY, SaleDate DATE NOT NULL, Region TEXT NOT NULL, "
        "Product TEXT NOT NULL, Salesperson TEXT NOT NULL, Quantity INTEGER NOT NULL, Amount REAL NOT NULL);"
        "BEGIN;",
        error);
    struct ProductRow {
        const char* name;
        int cents;
    };
    static const ProductRow products[] = {{"Laptop", 89900}, {"Monitor", 21900}, {"Keyboard", 4900},
                                          {"Mouse", 2500},   {"Printer", 15900}, {"Tablet", 39900}};
    static const char* regions[] = {"North", "South", "East", "West", "Central"};
    // Two salespeople per region, so every region has its own team.
    static const char* sellers[] = {"Ana Ruiz",    "Ben Okafor",   "Carla Mendes", "Dev Patel",
                                    "Elena Novak", "Farid Haddad", "Greta Lind",   "Hugo Brandt",
                                    "Ines Costa",  "Jon Eriksen"};
    std::mt19937 rng(20240101u); // the raw engine output is fixed by the standard
    sqlite3_stmt* st = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO Sales (SaleDate, Region, Product, Salesperson, Quantity, Amount) "
                            "VALUES (?,?,?,?,?,?)",
                            -1, &st, nullptr) == SQLITE_OK;
    const QDate first(2024, 1, 1);
    const int days = int(first.daysTo(QDate(2025, 12, 31))) + 1;
    for (int i = 0; ok && i < 3000; ++i) {
        const QByteArray date = first.addDays(rng() % days).toString(Qt::ISODate).toLatin1();
        const int reg = int(rng() % 5);
        const ProductRow& p = products[rng() % 6];
        const char* seller = sellers[reg * 2 + int(rng() % 2)];
        const int qty = 1 + int(rng() % 12);
        const qint64 cents = qint64(p.cents) * qty * (90 + qint64(rng() % 21)) / 100;
        sqlite3_bind_text(st, 1, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, regions[reg], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, p.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, seller, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 5, qty);
        sqlite3_bind_double(st, 6, double(cents) / 100.0);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && exec(db, "COMMIT;", error);
    sqlite3_close(db);
    return ok;
}

QString DumpDatabase(const QString& path) {
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Sales ORDER BY SaleId", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + '|';
            out += '\n';
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

QString ExampleValuesQuery(const QString& field) {
    return "SELECT DISTINCT `" + field + "` FROM `Sales`";
}

bool FillExampleCube(LinkedViewer& w, QString* error) {
    using namespace bd::grid;
    Campos& c = *w.c;
    Cubo& v = *w.v;
    InsCube& cube = *w.cube;
    cube.CubeId = "Example";
    cube.CubeConnectionString = "Provider=SQLite;Data Source=APP_PATH/Example.sqlite";
    cube.CubeSqlQuery = "SELECT SaleDate, Region, Product, Salesperson, Quantity, Amount FROM Sales";
    c.txtIdCubo->setText(cube.CubeId);
    c.txtConeccion->setPlainText(cube.CubeConnectionString);
    c.txtQuery->setPlainText(cube.CubeSqlQuery);
    c.txtDescripcion->setPlainText("Sales of 2024 and 2025 by region, product and salesperson.");
    c.cmbEngine->setCurrentText("OTHER");
    c.chkSaveWData->setChecked(true);
    c.chkRefresh->setChecked(false);
    c.chkSendAlert->setChecked(true);

    struct FieldDef {
        const char *name, *caption, *cls;
        bool dim;
    };
    const FieldDef fields[] = {
        {"SaleDate", "Date", "ISDATE", true},         {"Region", "Region", "ISTEXT", true},
        {"Product", "Product", "ISTEXT", true},       {"Salesperson", "Salesperson", "ISTEXT", true},
        {"Quantity", "Quantity", "ISNUMERIC", false}, {"Amount", "Amount", "ISNUMERIC", false}};
    Grid& cam = *c.spCam;
    int r = 1;
    for (const FieldDef& f : fields) {
        cam.setText(Campos::ColCampo, r, f.name);
        if (QString(f.caption) != f.name) General::EscribirCelda(cam, Campos::TagCaption, r, f.caption);
        cam.setText(Campos::ColDimension, r, f.dim ? "1" : "0");
        General::EscribirCelda(cam, Campos::ColTipoCampo, r, f.cls);
        if (QString(f.cls) == "ISNUMERIC") {
            cam.setCellType(Campos::ColTipoCampo, r, TypeButton);
            cam.setTypeButtonPicture(Campos::ColTipoCampo, r, Campos::picFlecha);
            cam.setLock(Campos::ColTipoCampo, r, false);
        }
        ++r;
    }

    Grid& cal = *c.spCal;
    cal.setText(Campos::ColMedida, 1, "Amount");
    cal.setText(Campos::ColVisible, 1, "1");
    General::EscribirCelda(cal, Campos::TagFormato, 1, "#,##0.00");
    cal.setText(Campos::ColAgregado, 1, "Sum");
    cal.setText(Campos::ColLimiteInferior, 1, "0,00");
    cal.setText(Campos::ColLimiteSuperior, 1, "40000,00");
    cal.setBackColor(Campos::ColLimiteSuperior, 1, 0x8080FF);
    cal.setText(Campos::ColIncluirTotales, 1, "0");
    General::EscribirCelda(cal, Campos::ColDestinatarios, 1,
                           "sales.team@example.com;regional.managers@example.com");
    cal.setText(Campos::ColTipoGrafico, 1, "Column 3D");
    cal.setText(Campos::ColTituloGrafico, 1, "Sales by region");
    cal.setText(Campos::ColSubtituloGrafico, 1, "2024-2025");
    // No x axis name: the axis names the field its labels come from, whatever the layout.
    cal.setText(Campos::ColEjeY, 1, "Amount");
    cal.setText(Campos::ColMaxCaracteres, 1, "20");
    cal.setText(Campos::ColOcultarEtiquetas, 1, "30");
    cal.setText(Campos::ColLimiteResultados, 1, "50");
    cal.setText(Campos::ColDibujarTotales, 1, "0");
    cal.setText(Campos::ColMedida, 2, "Quantity");
    cal.setText(Campos::ColVisible, 2, "1");
    General::EscribirCelda(cal, Campos::TagFormato, 2, "#,##0");
    cal.setText(Campos::ColAgregado, 2, "Sum");
    cal.setText(Campos::ColLimiteInferior, 2, "0,00");
    cal.setText(Campos::ColLimiteSuperior, 2, "0,00");

    // The filters offered to the user, as the designer leaves them: each with the values query that
    // "From Table" composes, the date and number filters between the data's first and last values.
    struct FilterDef {
        const char *field, *op, *cls, *fromLimit, *toLimit;
    };
    const FilterDef filters[] = {{"Region", "=", "ISTEXT", "...", "..."},
                                 {"SaleDate", "Between", "ISDATE", "2024-01-01", "2025-12-31"},
                                 {"Amount", "Between", "ISNUMERIC", "22.50", "11866.80"}};
    Grid& fil = *c.spFil;
    r = 1;
    for (const FilterDef& f : filters) {
        fil.setText(Campos::ColFiltroCampo, r, f.field);
        fil.setText(Campos::ColFiltroUsuario, r, "1");
        fil.setText(Campos::ColOperador, r, f.op);
        General::EscribirCelda(fil, Campos::ColOperador, r, f.cls);
        // The default To value is a button only for Between.
        const bool between = QString(f.op) == "Between";
        fil.setCellType(Campos::ColValorHasta, r, between ? TypeButton : TypePlain);
        fil.setLock(Campos::ColValorHasta, r, !between);
        for (int col : {Campos::ColValorDesde, Campos::ColValorHasta})
            fil.setTypeButtonText(col, r, "...");
        for (auto [col, limit] :
             {std::pair{Campos::ColLimiteDesde, f.fromLimit}, std::pair{Campos::ColLimiteHasta, f.toLimit}}) {
            fil.setTypeButtonText(col, r, limit);
            if (QString(limit) != "...") fil.setText(col, r, limit);
        }
        fil.setCellTag(Campos::ColTablaValores, r, "TBL --> Sales");
        fil.setCellTag(Campos::ColCampoValores, r, f.field);
        fil.setCellTag(Campos::ColSQLValores, r, ExampleValuesQuery(f.field));
        ++r;
    }

    bd::pivot::PivotTable& dc = *v.DC;
    dc.setConnectionString(cube.CubeConnectionString);
    dc.setRecordSource(cube.CubeSqlQuery);
    if (!dc.setAfterSql(true)) {
        if (error) *error = dc.lastError();
        return false;
    }
    dc.addField("Salesperson", "Salesperson", bd::pivot::PageArea);
    dc.addField("SaleDate", "Date", bd::pivot::PageArea);
    dc.addField("Region", "Region", bd::pivot::PageArea)->setOrientation(bd::pivot::RowArea);
    dc.addField("Product", "Product", bd::pivot::PageArea)->setOrientation(bd::pivot::RowArea);
    auto* amount = dc.addField("Amount", "Amount", bd::pivot::DataArea);
    amount->setAggregate(bd::pivot::Agg::Sum);
    amount->setNumberFormat("#,##0.00");
    auto* qty = dc.addField("Quantity", "Quantity", bd::pivot::DataArea);
    qty->setAggregate(bd::pivot::Agg::Sum);
    qty->setNumberFormat("#,##0");
    if (!dc.recalculate()) {
        if (error) *error = dc.lastError();
        return false;
    }
    v.lastChart = "Amount";
    // Opens with the filter pane shown, the pivot above the middle of a full-screen window and room
    // for the chart.
    v.SetToolChecked(Cubo::ToolFilterPane, true);
    // The user-filter grid as the viewer builds it from the designer's filters.
    v.ColorcarGrillaFiltros(false, true, false);
    v.SplitFil->setTop(1900);
    v.Split->setTop(7500);
    return true;
}

bool MakeExample(const QString& folder, QString* error) {
    if (!WriteExampleDatabase(folder + "/Example.sqlite", error)) return false;
    bd::test::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
    const double hd = General::dHDNumber;
    General::dHDNumber = 1000;
    bd::test::ScriptedFileDialogs dialogs;
    dialogs.answers << folder + "/Example.cub";
    bd::test::Scoped<bd::test::FileDialogsSeam> dialogsSeam(&dialogs);
    bool ok = false;
    {
        LinkedViewer w;
        ok = FillExampleCube(w, error) && w.v->Guardar(true, false);
        if (!ok && error && error->isEmpty()) *error = "the save failed";
    }
    dialogsSeam.restore();
    General::dHDNumber = hd;
    return ok;
}

} // namespace bd::test
