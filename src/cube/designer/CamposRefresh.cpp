// Loading the definition into the viewer's pivot and the cube refresh.
#include "cube/designer/Campos.h"

#include "cube/viewer/Cubo.h"
#include "general/General.h"
#include "general/GeneralDb.h"
#include "general/InsCube.h"
#include "platform/db/Connection.h"
#include "platform/os/Alive.h"
#include "platform/os/Clock.h"
#include "platform/osui/Prompter.h"

#include <QAbstractButton>

using namespace bd::grid;
using bd::os::Answer;
using bd::os::Buttons;
using bd::os::Icon;
using bd::os::MsgBox;

namespace {

// The pivot as the shared binding procedure sees it.
class PivotLink : public General::DataControl {
public:
    explicit PivotLink(bd::pivot::PivotTable& p) : p_(p) {}
    void setConnectionType(int type) override { p_.setConnectionType(type); }
    void setConnectionString(const QString& s) override { p_.setConnectionString(s); }

private:
    bd::pivot::PivotTable& p_;
};

// The viewer's status button, when the viewer has one.
QAbstractButton* stateButton(Cubo* c) {
    return c ? c->findChild<QAbstractButton*>(QStringLiteral("cmdConectado")) : nullptr;
}

// Runs the pivot's record source. False only when the query itself failed; a field or formula the
// pivot cannot compute leaves the others showing and its reason in fieldProblems.
bool runPivotQuery(bd::pivot::PivotTable& dc, QString* error, QString* fieldProblems) {
    const auto before = dc.data();
    const bool ok = dc.setAfterSql(true);
    *error = dc.lastError();
    fieldProblems->clear();
    if (ok) return true;
    if (dc.data() == before) return false; // the query did not run: the old result stays
    *fieldProblems = *error;
    return true;
}

// Every dimension of spCam as a page field.
void addDimensionFields(const Grid& cam, bd::pivot::PivotTable& dc) {
    for (int r = 1; r <= cam.maxRows(); ++r) {
        const QString name = cam.text(DefinitionGrids::ColCampo, r);
        if (name.isEmpty() || cam.value(DefinitionGrids::ColDimension, r).toString() != "1") continue;
        bd::pivot::PivotField* f = dc.addField(name, name, bd::pivot::PageArea);
        const QString caption = cam.cellTag(DefinitionGrids::TagCaption, r);
        if (!caption.isEmpty()) f->setCaption(caption);
        // A numeric dimension needs nothing more: this pivot orders numbers by value by itself.
    }
}

// Every visible measure of spCal (alert sub-rows aside) as a data field, in the grid's order.
void addMeasureFields(const Grid& cal, bd::pivot::PivotTable& dc) {
    for (int r = 1; r <= cal.maxRows(); ++r) {
        const QString name = cal.text(DefinitionGrids::ColMedida, r);
        if (name.isEmpty() || cal.value(DefinitionGrids::ColVisible, r).toString() != "1") continue;
        if (cal.cellType(DefinitionGrids::ColAgregado, r) == TypePlain) continue; // an alert sub-row
        const QString formula = cal.cellTag(DefinitionGrids::TagFormula, r);
        // The pivot holds one field per name: a field that is both a dimension and a shown measure
        // becomes the measure.
        if (bd::pivot::PivotField* other = dc.fields().item(name);
            other && other->orientation() != bd::pivot::DataArea)
            dc.removeField(name);
        // A calculated measure is named by its id, its formula kept apart, so charts and alerts
        // find it by name.
        bd::pivot::PivotField* f = dc.addField(name, name, bd::pivot::DataArea);
        if (!formula.isEmpty()) {
            f->setFormula(formula);
        } else if (const auto code =
                       DefinitionGrids::AggregateCodeOf(cal.text(DefinitionGrids::ColAgregado, r))) {
            f->setAggregate(*code);
        }
        f->setPosition(dc.fields().count() + 1);
        const QString caption = cal.cellTag(DefinitionGrids::TagCaption, r);
        if (!caption.isEmpty()) f->setCaption(caption);
        const QString format = cal.cellTag(DefinitionGrids::TagFormato, r);
        if (!format.isEmpty()) f->setNumberFormat(format);
    }
}

bool anyChartTool(const Grid& cal) {
    for (int r = 1; r <= cal.maxRows(); ++r)
        if (Campos::hasChartTool(cal, r)) return true;
    return false;
}

// The pivot's fields as the definition gives them: the dimensions, the measures, and the record
// count when there is no measure row at all.
void addDefinedFields(const Grid& cam, const Grid& cal, bool anyMeasure, bd::pivot::PivotTable& dc) {
    addDimensionFields(cam, dc);
    addMeasureFields(cal, dc);
    if (!anyMeasure) dc.addField(QStringLiteral("1"), QStringLiteral("Count"), bd::pivot::DataArea);
}

// Clears a window's busy flag on every way out, unless the window went away meanwhile.
struct BusyGuard {
    QPointer<Campos> c;
    bool Campos::*flag;
    ~BusyGuard() {
        if (Campos* w = c.data()) w->*flag = false;
    }
};

} // namespace

void Campos::connectRefreshHandlers() {
    connect(cmdAceptar, &QPushButton::clicked, this, &Campos::CargarDefinicionEnCubo, Qt::UniqueConnection);
}

void Campos::CargarDefinicionEnCubo() {
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = VCubo;
    if (!viewer || !VinsCube) return;
    if (!showViewerForDefinition()) return;
    const bool anyMeasure = HayCampos(*spCal);

    if (!Recarga) {
        viewer->repaint();
        viewer->DC->repaint();
        hide();
        bool fromFilters = false;
        Refrescar(&fromFilters);
        return;
    }

    if (!bindPivotToCube()) return;
    bd::pivot::PivotTable& dc = *viewer->DC;
    QString sql = VinsCube->CubeSqlQuery;
    const QString filtered = viewer->AplicarFiltro(General::LimpiarSQL(sql, VinsCube->CnnSql->dialect()));
    if (!alive(viewer)) return;
    UltimaConsultaSQL = filtered;
    dc.setRecordSource(filtered);

    // The fields as the definition gives them, then what the user arranged on those that remain.
    const PivotArrangement arranged = PivotArrangement::of(dc);
    dc.removeAllFields();
    addDefinedFields(*spCam, *spCal, anyMeasure, dc);
    const PivotArrangement defined = PivotArrangement::of(dc);
    arranged.restoreOnto(dc, loadedDefinition_, defined);
    loadedDefinition_ = defined;
    runDefinedPivot();
}

void Campos::noteDefinitionInPivot() {
    bd::pivot::PivotTable scratch;
    addDefinedFields(*spCam, *spCal, HayCampos(*spCal), scratch);
    loadedDefinition_ = PivotArrangement::of(scratch);
}

// The viewer's chart band and filter grid follow the definition, and the designer gives way to the
// viewer. False when a window went away meanwhile.
bool Campos::showViewerForDefinition() {
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = VCubo;
    CargarComandosGraficos();
    if (!alive(viewer)) return false;
    // Charts that went off for want of a measure come back with the first one; charts the user
    // switched off stay off.
    if (viewer->ToolChecked(Cubo::ToolNoChart) && viewer->ChartsOffWithoutMeasure && anyChartTool(*spCal))
        viewer->restoreChartArea();
    viewer->CHATag = "NOLOADED"; // the chart must be drawn again
    viewer->SetToolChecked(Cubo::ToolFilterPane, true);
    if (FiltrosCambiados) {
        viewer->ColorcarGrillaFiltros(false, true, false);
        if (!alive(viewer)) return false;
        FiltrosCambiados = false;
    } else {
        viewer->ColorcarGrillaFiltros(false, false, false); // the pane follows the tool just checked
        if (!alive(viewer)) return false;
    }
    RemoverFilasVacias();
    hide();
    viewer->show();
    return true;
}

// The binding needs an open connection; a cube loaded from its file has none yet.
bool Campos::bindPivotToCube() {
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = VCubo;
    if (!VinsCube->CnnSql || !VinsCube->CnnSql->isOpen()) {
        const bool ok = General::AbrirConexion(*VinsCube);
        if (!alive(viewer, VinsCube)) return false;
        if (!ok) return false;
    }
    PivotLink link(*viewer->DC);
    const bool bound = General::ConectarControlDatos(link, *VinsCube);
    if (!alive(viewer, VinsCube)) return false;
    return bound;
}

// Shows the pivot and runs its query; a query that fails hides it again.
void Campos::runDefinedPivot() {
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = VCubo;
    bd::pivot::PivotTable& dc = *viewer->DC;
    dc.show();
    dc.repaint();
    QString error, fieldProblems;
    if (!runPivotQuery(dc, &error, &fieldProblems)) {
        dc.hide();
        MsgBox(error, Buttons::Ok, Icon::Information, QStringLiteral("Error"));
        return;
    }
    viewer->ReportFieldProblems(fieldProblems);
    if (!alive(viewer)) return;
    FiltersNotApplied = false;
    viewer->repaint();
    viewer->Graph(QString());
    if (!alive(viewer)) return;
    Recarga = false;
    if (dc.dataFields().count() == 0) {
        tellNoMeasureShown();
        if (!alive(viewer)) return;
    }
    viewer->MostrarToolDrag();
    if (!alive()) return;
    hide();
}

void Campos::tellNoMeasureShown() {
    MsgBox(
        QStringLiteral("All the measures are hidden: tick VISIBLE for a measure in the designer to see its "
                       "values."),
        Buttons::Ok, Icon::Information, QStringLiteral("No Measures"));
}

// One refresh: the windows it acts on (any of them may close during a question or a message), the
// queries it gives the pivot and why the last one failed.
struct Campos::RefreshRun {
    bd::os::Alive<Campos> designer;
    QPointer<Cubo> viewer;
    QPointer<InsCube> cube;
    bool& fromFilters; // the caller's DesdeFiltros, which the refresh may set
    QString plain;     // the cube's SQL, cleaned
    QString filtered;  // the same with the user filters spliced in
    QString error;
    QString fieldProblems;
    // After every question or message: did the windows survive it?
    bool alive() const { return designer(viewer, cube); }
};

void Campos::Refrescar(bool* DesdeFiltros) {
    if (refreshing_) return; // a timer tick or an event during a refresh starts no second one
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = VCubo;
    QPointer<InsCube> cube = VinsCube;
    if (!viewer || !cube) return;
    refreshing_ = true;
    BusyGuard busy{alive.self(), &Campos::refreshing_};
    bool local = DesdeFiltros ? *DesdeFiltros : false;
    RefreshRun run{alive, viewer, cube, DesdeFiltros ? *DesdeFiltros : local, {}, {}, {}, {}};

    if (!refreshConnect(run)) return;
    if (!refreshPrepareQuery(run)) return;
    const bool ok = refreshRunQuery(run);
    if (!run.alive()) return;
    if (ok)
        refreshShowResult(run);
    else if (!run.fromFilters)
        refreshFailed(run, run.error, run.filtered);
    else
        refreshWithoutFilters(run);
}

// Opens the connection, checks that the cube has fields and binds the pivot. False ends the refresh
// (with the designer shown where the user has something to fix).
bool Campos::refreshConnect(RefreshRun& run) {
    const bool connected = General::AbrirConexion(*run.cube);
    if (!run.alive()) return false;
    if (!connected) {
        showConnectionRefused(run);
        return false;
    }

    if (!HayCampos(*spCam)) {
        MsgBox(QStringLiteral("No fields were found, write a SQL statement"), Buttons::Ok, Icon::Information,
               QStringLiteral("Error"));
        if (!run.alive()) return false;
        IndicarConeccion();
        GoTab(0);
        SetAbChecked();
        run.viewer->Cerrar = true;
        show();
        return false;
    }

    PivotLink link(*run.viewer->DC);
    const bool bound = General::ConectarControlDatos(link, *run.cube);
    if (!run.alive()) return false;
    if (!bound) {
        run.cube->Conectado = false;
        showConnectionRefused(run);
        return false;
    }
    return true;
}

void Campos::showConnectionRefused(RefreshRun& run) {
    IndicarConeccion();
    GoTab(0);
    SetAbChecked();
    PaintBackground(txtConeccion, ColorError);
    run.viewer->Cerrar = true;
    show();
}

// The cube's SQL cleaned, then with the user filters: the second is the one the pivot gets. A query
// that showed results and now differs by its filters counts as a filter change. False when a window
// went away meanwhile.
bool Campos::refreshPrepareQuery(RefreshRun& run) {
    QString text = run.cube->CubeSqlQuery;
    run.plain =
        General::LimpiarSQL(text, run.cube->CnnSql ? run.cube->CnnSql->dialect() : bd::db::SqlDialect{});
    run.filtered = run.viewer->AplicarFiltro(run.plain);
    if (!run.alive()) return false;
    UltimaConsultaSQL = run.filtered;
    if (run.viewer->DC->resultRows() > 0 && run.filtered != run.plain) run.fromFilters = true;

    run.cube->Conectado = true;
    IndicarConeccion();
    return true;
}

// Runs the filtered query under the wait page with "Updating..." on the viewer's status button, and
// redraws the viewer and its chart when it ran. The button gets its caption back either way.
bool Campos::refreshRunQuery(RefreshRun& run) {
    bd::pivot::PivotTable& dc = *run.viewer->DC;
    QPointer<QAbstractButton> state = stateButton(run.viewer);
    const QString stateCaption = state ? state->text() : QString();
    if (state) state->setText(QStringLiteral("Updating..."));

    General::PunteroEspera();
    General::MostrarEspera(true);
    dc.setRecordSource(run.filtered);
    const bool ok = runPivotQuery(dc, &run.error, &run.fieldProblems);
    if (ok) {
        run.viewer->repaint();
        run.viewer->Graph(QString());
    }
    General::MostrarEspera(false);
    General::PunteroNormal();
    if (state) state->setText(stateCaption);
    return ok;
}

// The query ran: an empty result hides the pivot, any other shows it and frees the grids' names. A
// pivot that has no data field shows nothing whatever the query gives: it says so, or nothing at all
// when the definition was never loaded into it.
void Campos::refreshShowResult(RefreshRun& run) {
    FiltersNotApplied = false;
    run.viewer->ReportFieldProblems(run.fieldProblems);
    if (!run.alive()) return;
    bd::pivot::PivotTable& dc = *run.viewer->DC;
    if (dc.fields().count() == 0) return;
    if (dc.dataFields().count() == 0) {
        dc.show();
        BlockearCampos(false);
        tellNoMeasureShown();
        return;
    }
    if (run.viewer->DC->resultRows() == 0) {
        MsgBox(QStringLiteral("The query has no results."), Buttons::Ok, Icon::Information,
               QStringLiteral("No Results"));
        if (!run.alive()) return;
        run.viewer->DC->hide();
        run.viewer->TT1.Destroy();
    } else {
        run.viewer->DC->show();
        BlockearCampos(false);
    }
}

// A query that cannot run at all: back to the designer with the connection and the SQL marked.
void Campos::refreshFailed(RefreshRun& run, const QString& description, const QString& sql) {
    run.cube->Conectado = false;
    IndicarConeccion();
    GoTab(0);
    SetAbChecked();
    PaintBackground(txtQuery, ColorError);
    PaintBackground(txtConeccion, ColorError);
    run.viewer->DC->hide();
    run.viewer->Cerrar = true;
    run.viewer->hide();
    show();
    MsgBox("The component can not resolve the information provided.\n" + description + "\n" + sql,
           Buttons::Ok, Icon::Information, QStringLiteral("Failed to refresh data"));
}

// The filters broke a query that works: the unfiltered result comes back before any question, then
// the user chooses what to look at.
void Campos::refreshWithoutFilters(RefreshRun& run) {
    bd::pivot::PivotTable& dc = *run.viewer->DC;
    IndicarConeccion();
    dc.setRecordSource(run.plain);
    QString errorWithoutFilters;
    if (!runPivotQuery(dc, &errorWithoutFilters, &run.fieldProblems)) {
        refreshFailed(run, errorWithoutFilters, run.plain);
        return;
    }
    FiltersNotApplied = true; // UltimaConsultaSQL keeps the failed query, for "Debug Last Query"
    run.viewer->repaint();
    dc.show();
    askAboutFailedFilters(run);
}

// Clear the filters? See the filtered SQL? Check the settings that shape it?
void Campos::askAboutFailedFilters(RefreshRun& run) {
    if (MsgBox("Impossible to apply filters. Do you want to clear filters ?\n\n" + run.error, Buttons::YesNo,
               Icon::Question, QStringLiteral("Error")) == Answer::Yes) {
        if (!run.alive()) return;
        run.viewer->ClearFilters();
        FiltersNotApplied = false;
    }
    if (!run.alive()) return;

    if (MsgBox(QStringLiteral("Do you want to visualize SQL with filters applied ?"), Buttons::YesNo,
               Icon::Question, QStringLiteral("Visualize SQL")) == Answer::Yes) {
        if (!run.alive()) return;
        GoTab(4);
        SetAbChecked();
        txtViewQuery->setPlainText(run.filtered);
        run.viewer->Cerrar = true;
        show();
        setFocus();
        return;
    }
    if (!run.alive()) return;

    if (MsgBox(QStringLiteral("Do you want to check DB Options ?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Check")) == Answer::Yes) {
        if (!run.alive()) return;
        GoTab(2);
        SetAbChecked();
        show();
        for (QWidget* w :
             std::initializer_list<QWidget*>{txtDBDateFormat, txtDBHourFormat, txtDateIndicator, txtLike})
            PaintBackground(w, ColorError);
    }
}
