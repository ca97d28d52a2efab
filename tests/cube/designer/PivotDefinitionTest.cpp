// Loading the definition grids into the viewer's pivot: the exact fields it gets, and data-only reloads.
#include "common/Seams.h"
#include "cube/designer/RefreshTestCube.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

#include <QPushButton>
#include <QTest>

using namespace refreshtest;
using namespace bd::grid;

namespace {
const QStringList kSales = {
    "create table v (REGION varchar(10), YR integer, NOTE memo, AMT real, QTY integer, PRICE real)",
    "insert into v values ('N', 2023, 'a', 10, 1, 5), ('N', 2024, 'b', 20, 3, 6), ('S', 2024, 'c', 30, 5, "
    "7)"};

void field(Grid& g, int r, const QString& n, const QString& dim, const QString& typeClass,
           const QString& caption = {}) {
    g.setText(1, r, n);
    g.setText(2, r, dim);
    g.setCellTag(3, r, typeClass);
    g.setCellTag(1, r, caption);
}

void measure(Grid& g, int r, const QString& n, const QString& visible, const QString& aggregation,
             const QString& formula = {}, const QString& caption = {}, const QString& format = {}) {
    g.setText(1, r, n);
    g.setText(2, r, visible);
    g.setText(3, r, aggregation);
    g.setCellTag(3, r, formula);
    g.setCellTag(1, r, caption);
    g.setCellTag(2, r, format);
}

struct FieldSeen {
    QString name, caption;
    int orientation, aggregation;
    QString formula, format;
    bool operator==(const FieldSeen&) const = default;
};

std::ostream& operator<<(std::ostream& o, const FieldSeen& h) {
    return o << h.name.toStdString() << "|" << h.caption.toStdString() << "|" << h.orientation << "|"
             << h.aggregation << "|" << h.formula.toStdString() << "|" << h.format.toStdString();
}

std::vector<FieldSeen> fieldsOf(const bd::pivot::PivotFieldList& l) {
    std::vector<FieldSeen> out;
    for (auto* f : l)
        out.push_back(
            {f->name(), f->caption(), f->orientation(), f->aggregate(), f->formula(), f->numberFormat()});
    return out;
}
} // namespace

TEST(CargarDefinicionEnCubo, MixedGridsGiveTheseFieldsInGridOrder) {
    TestCube t(kSales);
    t.sql("select * from v");
    Campos& c = *t.c;
    field(*c.spCam, 1, "REGION", "1", "ISTEXT", "Region name");
    field(*c.spCam, 2, "YR", "1", "ISNUMERIC"); // a numeric dimension
    field(*c.spCam, 3, "NOTE", "0", "ISMEMO");
    field(*c.spCam, 5, "AMT", "1", "ISNUMERIC"); // a gap before it; also a shown measure, which wins
    Grid& measureGrid = *c.spCal;
    measure(measureGrid, 1, "QTY", "1", "StDevP", {}, "Quantity", "0.0");
    measure(measureGrid, 2, "QTY", "", ""); // its alert sub-row
    measureGrid.setCellType(2, 2, TypePlain);
    measureGrid.setCellType(3, 2, TypePlain);
    measure(measureGrid, 4, "PRICE", "1", "StDev");
    measure(measureGrid, 5, "AMT", "1", "sum"); // another case matches no code: the pivot's default stays
    measure(measureGrid, 6, "HIDDEN", "0", "Max");
    measure(measureGrid, 7, "MARGIN", "1", "", "AMT - PRICE", "Margin", "#,##0.00");
    measureGrid.setLock(3, 7, true);
    c.Recarga = true;

    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo();
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();

    bd::pivot::PivotTable& dc = *t.viewer->DC;
    const std::vector<FieldSeen> expected = {
        {"REGION", "Region name", 4, 0, "", ""},
        {"YR", "YR", 4, 0, "", ""},
        {"QTY", "Quantity", 3, 6, "", "0.0"},
        {"PRICE", "PRICE", 3, 5, "", ""},
        {"AMT", "AMT", 3, 0, "", ""},
        // named by its id, the formula kept apart, no aggregate set
        {"MARGIN", "Margin", 3, 0, "AMT - PRICE", "#,##0.00"},
    };
    EXPECT_EQ(fieldsOf(dc.fields()), expected);
    EXPECT_EQ(fieldsOf(dc.dataFields()), std::vector<FieldSeen>(expected.begin() + 2, expected.end()));
    EXPECT_EQ(dc.recordSource(), "select * from v");
    EXPECT_EQ(dc.connectionString(), t.cube->CnnSql->connectionString());
    EXPECT_GT(dc.resultRows(), 0);
    EXPECT_FALSE(c.Recarga);
    EXPECT_TRUE(dc.isVisibleTo(t.viewer));
    EXPECT_TRUE(t.viewer->isVisible());
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(measureGrid.text(1, 3), "PRICE"); // the measure grid was compacted
}

TEST(CargarDefinicionEnCubo, TheRowCountFieldOnlyWithoutAnyMeasureRow) {
    struct Case {
        const char* name;
        bool withMeasure;
        std::vector<QString> data;
    } cases[] = {
        {"no measure row", false, {"1"}},
        {"only an unchecked measure", true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestCube t(kSales);
        t.sql("select * from v");
        field(*t.c->spCam, 1, "REGION", "1", "ISTEXT");
        if (k.withMeasure) measure(*t.c->spCal, 1, "AMT", "0", "Sum");
        t.c->Recarga = true;
        bd::test::ScopedPrompter p;
        t.c->CargarDefinicionEnCubo();
        std::vector<QString> data;
        for (auto* f : t.viewer->DC->dataFields())
            data.push_back(f->name());
        EXPECT_EQ(data, k.data);
        if (!k.data.empty()) {
            EXPECT_EQ(t.viewer->DC->dataFields().item(0)->caption(), "Count");
        }
    }
}

TEST(CargarDefinicionEnCubo, WithNothingChangedOnlyTheDataIsRefreshed) {
    TestCube t(kSales);
    t.sql("select * from v");
    field(*t.c->spCam, 1, "REGION", "1", "ISTEXT");
    measure(*t.c->spCal, 1, "AMT", "1", "Sum");
    t.c->Recarga = true;
    t.c->connectRefreshHandlers();
    t.c->connectRefreshHandlers(); // a second call connects nothing twice
    bd::test::ScopedPrompter p;
    QTest::mouseClick(t.c->cmdAceptar, Qt::LeftButton);
    bd::pivot::PivotTable& dc = *t.viewer->DC;
    ASSERT_EQ(dc.fields().count(), 2);
    dc.fields().item("REGION")->setOrientation(bd::pivot::RowArea); // the user's layout
    const int before = dc.resultRows();

    t.db({"insert into v values ('E', 2024, 'd', 1, 1, 1)"});
    field(*t.c->spCam, 2, "YR", "1", "ISNUMERIC"); // not loaded: the structure is not marked as changed
    QTest::mouseClick(t.c->cmdAceptar, Qt::LeftButton);
    EXPECT_EQ(dc.fields().count(), 2);
    EXPECT_EQ(dc.rowFields().count(), 1);
    EXPECT_EQ(dc.resultRows(), before + 1);
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
}

TEST(CargarDefinicionEnCubo, TheUserFiltersArePartOfTheQuery) {
    TestCube t(kSales);
    t.sql("select * from v;");
    field(*t.c->spCam, 1, "REGION", "1", "ISTEXT");
    Grid& u = *t.viewer->spUsrFil;
    u.setMaxRows(1);
    u.setCellTag(Cubo::ColUsrCampo, 1, "REGION");
    u.setText(Cubo::ColUsrOperador, 1, "=");
    u.setCellTag(Cubo::ColUsrOperador, 1, "ISTEXT");
    u.setCellType(Cubo::ColUsrDesde, 1, TypeButton);
    u.setTypeButtonText(Cubo::ColUsrDesde, 1, "S");
    t.c->Recarga = true;
    bd::test::ScopedPrompter p;
    t.c->CargarDefinicionEnCubo();
    EXPECT_EQ(t.viewer->DC->recordSource(), "select * from v\r\n WHERE \r\n\r\nREGION = 'S'");
    EXPECT_EQ(t.c->UltimaConsultaSQL, t.viewer->DC->recordSource());
    EXPECT_EQ(t.viewer->DC->cellValue(0, 0).toInt(), 1); // region S only, of three records
}

TEST(CargarDefinicionEnCubo, AFailingQueryHidesThePivotAndSaysWhy) {
    TestCube t(kSales);
    t.sql("select * from nothing_here");
    field(*t.c->spCam, 1, "REGION", "1", "ISTEXT");
    t.c->Recarga = true;
    bd::test::ScopedPrompter p;
    t.c->CargarDefinicionEnCubo();
    ASSERT_EQ(p->prompts.size(), 1);
    EXPECT_EQ(p->prompts[0].title, "Error");
    EXPECT_TRUE(p->prompts[0].text.contains("no such table")) << p->prompts[0].text.toStdString();
    EXPECT_FALSE(t.viewer->DC->isVisibleTo(t.viewer));
    EXPECT_TRUE(t.c->Recarga); // the next OK rebuilds again
}

// A cube first loaded without a measure has its charts off; the first measure brings the chart back
// into the window, its band above the chart and both above the status bar.
TEST(CargarDefinicionEnCubo, TheFirstMeasureBringsTheChartBackIntoTheWindow) {
    TestCube t(kSales);
    t.sql("select * from v");
    Campos& c = *t.c;
    Cubo& v = *t.viewer;
    v.resize(1200, 800);
    field(*c.spCam, 1, "REGION", "1", "ISTEXT");
    c.Recarga = true;
    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo();
    ASSERT_TRUE(v.isVisible());
    ASSERT_TRUE(v.ToolChecked(Cubo::ToolNoChart)) << "no measure: charts off";
    EXPECT_FALSE(v.CHA->isVisible());

    measure(*c.spCal, 1, "AMT", "1", "Sum");
    c.Recarga = true;
    c.CargarDefinicionEnCubo();
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
    EXPECT_FALSE(v.ToolChecked(Cubo::ToolNoChart));
    EXPECT_TRUE(v.Split->Visible());
    EXPECT_TRUE(v.CHA->isVisible());
    EXPECT_TRUE(v.ABGraph->isVisible());
    const int statusBar = v.SB->geometry().top();
    EXPECT_LE(v.ABGraph->geometry().bottom(), v.CHA->geometry().top());
    EXPECT_GE(v.CHA->height(), 100) << "a chart one can read";
    EXPECT_LE(v.CHA->geometry().bottom(), statusBar);
    EXPECT_LE(v.DC->geometry().bottom(), v.ABGraph->geometry().top());
}

// OK checks the Filters tool: the pane follows at once, shown when the designer offers filters, and
// the tool unchecked again when it offers none.
TEST(CargarDefinicionEnCubo, TheFilterPaneFollowsTheFiltersToolAtOnce) {
    for (const bool withFilter : {true, false}) {
        SCOPED_TRACE(withFilter ? "an offered filter" : "no filter");
        TestCube t(kSales);
        t.sql("select * from v");
        Campos& c = *t.c;
        Cubo& v = *t.viewer;
        v.resize(1200, 800);
        field(*c.spCam, 1, "REGION", "1", "ISTEXT");
        measure(*c.spCal, 1, "AMT", "1", "Sum");
        if (withFilter) {
            c.spFil->setText(Campos::ColFiltroCampo, 1, "REGION");
            c.spFil->setText(Campos::ColFiltroUsuario, 1, "1");
            c.spFil->setText(Campos::ColOperador, 1, "=");
            c.spFil->setCellTag(Campos::ColOperador, 1, "ISTEXT");
            c.spFil_Change(1, 1); // the filter definitions were touched
        }
        c.Recarga = true;
        bd::test::ScopedPrompter p;
        c.CargarDefinicionEnCubo();
        ASSERT_TRUE(v.isVisible());
        EXPECT_EQ(v.ToolChecked(Cubo::ToolFilterPane), withFilter);
        EXPECT_EQ(v.spUsrFil->isVisible(), withFilter);
        // The user hides the pane; the next OK, with the filters as they were, shows it again.
        v.SetToolChecked(Cubo::ToolFilterPane, false);
        v.ColorcarGrillaFiltros(false, false, true);
        EXPECT_FALSE(v.spUsrFil->isVisible());
        c.CargarDefinicionEnCubo();
        EXPECT_EQ(v.ToolChecked(Cubo::ToolFilterPane), withFilter);
        EXPECT_EQ(v.spUsrFil->isVisible(), withFilter);
        if (withFilter) {
            EXPECT_GT(v.spUsrFil->height(), 20);
            EXPECT_GE(v.DC->y(), v.spUsrFil->geometry().bottom());
        }
    }
}

// A rebuild after an aggregate change keeps what the user arranged on the fields that remain: areas,
// positions, label order, sort by a data field, member selections, captions and formats set in the
// viewer. What the definition changed since the last load is the definition's; new fields take the
// places the definition gives them.
TEST(CargarDefinicionEnCubo, ARebuildKeepsWhatTheUserArranged) {
    TestCube t(
        {"create table s (REGION text, YR integer, NOTE text, CITY text, AMT real, QTY integer, PRICE real)",
         "insert into s values ('N', 2023, 'a', 'x', 10, 1, 5), ('N', 2024, 'b', 'y', 20, 3, 6), "
         "('S', 2024, 'a', 'x', 30, 5, 7), ('S', 2023, 'b', 'y', 1, 1, 1)"});
    t.sql("select * from s");
    Campos& c = *t.c;
    field(*c.spCam, 1, "REGION", "1", "ISTEXT");
    field(*c.spCam, 2, "YR", "1", "ISNUMERIC");
    field(*c.spCam, 3, "NOTE", "1", "ISTEXT");
    measure(*c.spCal, 1, "AMT", "1", "Sum");
    measure(*c.spCal, 2, "QTY", "1", "Sum", {}, "Quantity", "0");
    c.Recarga = true;
    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo();
    bd::pivot::PivotTable& dc = *t.viewer->DC;
    // The user's work in the viewer: rows, columns, a page selection, the measures' order, a sort by
    // Quantity, a format.
    dc.fields().item("NOTE")->setOrientation(bd::pivot::ColumnArea);
    dc.fields().item("REGION")->setOrientation(bd::pivot::RowArea);
    dc.fields().item("YR")->setMemberVisible("2023", false);
    dc.dataFields().item("QTY")->setPosition(0);
    dc.fields().item("REGION")->setSortByDataMode(2);
    dc.fields().item("REGION")->setSortByDataField(0); // Quantity, descending
    dc.dataFields().item("AMT")->setNumberFormat("#,##0.00");
    dc.recalculate();
    ASSERT_EQ(dc.rowHeaderText(0, 0), "S");
    const QString amountText = dc.cellText(0, 1);
    ASSERT_EQ(amountText, "30.00");

    // Quantity from Sum to Avg, a new measure and a new dimension, then OK.
    c.spCal->setText(DefinitionGrids::ColAgregado, 2, "Avg");
    measure(*c.spCal, 3, "PRICE", "1", "Max");
    field(*c.spCam, 4, "CITY", "1", "ISTEXT");
    c.Recarga = true;
    c.CargarDefinicionEnCubo();
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
    auto names = [](const bd::pivot::PivotFieldList& l) {
        QStringList out;
        for (auto* f : l)
            out << f->name();
        return out;
    };
    EXPECT_EQ(names(dc.rowFields()), QStringList{"REGION"});
    EXPECT_EQ(names(dc.columnFields()), QStringList{"NOTE"});
    EXPECT_EQ(names(dc.pageFields()), QStringList({"YR", "CITY"}));
    EXPECT_EQ(names(dc.dataFields()), QStringList({"QTY", "AMT", "PRICE"}));
    EXPECT_EQ(dc.fields().item("REGION")->sortByDataMode(), 2);
    EXPECT_EQ(dc.fields().item("REGION")->sortByDataField(), 0);
    EXPECT_EQ(dc.fields().item("YR")->hiddenMembers(), QStringList{"2023"});
    EXPECT_EQ(dc.dataFields().item("QTY")->aggregate(), int(bd::pivot::Agg::Avg));
    EXPECT_EQ(dc.dataFields().item("QTY")->caption(), "Quantity");
    EXPECT_EQ(dc.dataFields().item("AMT")->numberFormat(), "#,##0.00");
    EXPECT_EQ(dc.rowHeaderText(0, 0), "S");
    EXPECT_EQ(dc.columnHeaderText(1, 1), "AMT");
    EXPECT_EQ(dc.cellText(0, 1), amountText);

    // The definition changes AMT's format and caption and puts PRICE first: those are its own now.
    c.spCal->setCellTag(DefinitionGrids::TagFormato, 1, "0.000");
    c.spCal->setCellTag(DefinitionGrids::TagCaption, 1, "Amount");
    for (int col = 1; col <= 3; ++col) {
        const QString price = c.spCal->text(col, 3), amount = c.spCal->text(col, 1);
        const QString priceTag = c.spCal->cellTag(col, 3), amountTag = c.spCal->cellTag(col, 1);
        c.spCal->setText(col, 1, price);
        c.spCal->setText(col, 3, amount);
        c.spCal->setCellTag(col, 1, priceTag);
        c.spCal->setCellTag(col, 3, amountTag);
    }
    c.Recarga = true;
    c.CargarDefinicionEnCubo();
    EXPECT_EQ(names(dc.dataFields()), QStringList({"PRICE", "QTY", "AMT"}));
    EXPECT_EQ(dc.dataFields().item("AMT")->numberFormat(), "0.000");
    EXPECT_EQ(dc.dataFields().item("AMT")->caption(), "Amount");
    EXPECT_EQ(names(dc.rowFields()), QStringList{"REGION"});
    EXPECT_EQ(dc.fields().item("REGION")->sortByDataField(), 1); // Quantity, at its new place
    EXPECT_EQ(dc.rowHeaderText(0, 0), "S");
}

// The charts the user switched off stay off through OK, with or without a rebuild.
TEST(CargarDefinicionEnCubo, ChartsTheUserSwitchedOffStayOff) {
    TestCube t(kSales);
    t.sql("select * from v");
    Campos& c = *t.c;
    Cubo& v = *t.viewer;
    v.resize(1200, 800);
    field(*c.spCam, 1, "REGION", "1", "ISTEXT");
    measure(*c.spCal, 1, "AMT", "1", "Sum");
    c.Recarga = true;
    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo();
    ASSERT_TRUE(v.CHA->isVisible());
    v.RunCommand("NOGRPH");
    ASSERT_TRUE(v.ToolChecked(Cubo::ToolNoChart));
    ASSERT_FALSE(v.CHA->isVisible());
    for (const bool rebuild : {false, true}) {
        c.Recarga = rebuild;
        c.CargarDefinicionEnCubo();
        EXPECT_TRUE(v.ToolChecked(Cubo::ToolNoChart)) << rebuild;
        EXPECT_FALSE(v.CHA->isVisible()) << rebuild;
    }
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
}

// Every measure unticked: the pivot says that no measure is shown, on the rebuild and on a refresh,
// and stays on show; it never claims the query has no results.
TEST(CargarDefinicionEnCubo, AllMeasuresUntickedSaysSo) {
    TestCube t(kSales);
    t.sql("select * from v");
    Campos& c = *t.c;
    field(*c.spCam, 1, "REGION", "1", "ISTEXT");
    measure(*c.spCal, 1, "AMT", "0", "Sum");
    measure(*c.spCal, 2, "QTY", "0", "Sum");
    c.Recarga = true;
    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo(); // the rebuild
    c.CargarDefinicionEnCubo(); // nothing changed: a refresh
    ASSERT_EQ(p->prompts.size(), 2) << p->texts().join("; ").toStdString();
    for (const auto& prompt : p->prompts) {
        EXPECT_EQ(prompt.text,
                  "All the measures are hidden: tick VISIBLE for a measure in the designer to see "
                  "its values.");
        EXPECT_EQ(prompt.title, "No Measures");
    }
    EXPECT_TRUE(t.viewer->DC->isVisibleTo(t.viewer));
}

// Chart Properties' OK refreshes the data: on a cube whose definition never reached the pivot there is
// nothing to show and nothing to say.
TEST(CargarDefinicionEnCubo, ChartPropertiesOnACubeNeverLoadedSaysNothingFalse) {
    TestCube t(kSales);
    t.sql("select * from v");
    Campos& c = *t.c;
    field(*c.spCam, 1, "REGION", "1", "ISTEXT");
    measure(*c.spCal, 1, "AMT", "1", "Sum");
    c.spCal->setActiveCell(1, 1);
    bd::test::ScopedPrompter p;
    bd::test::ScopedDialogHandler h([](QDialog* d) {
        d->findChild<QPushButton*>("cmdAceptar")->click();
        return d->result();
    });
    c.cmdChartProperties_Click();
    EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
}
