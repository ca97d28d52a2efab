// The viewer's answers to the user's work on the pivot: dragged headers re-lay the table and mark
// the cube changed, a header or row member opens the sort dialog for its field, a result cell opens
// its measure's properties; the status bar counts the result.
#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "cube/viewer/RankForm.h"
#include "general/General.h"
#include "platform/os/Alive.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

#include <QApplication>
#include <exception>

using bd::pivot::PivotElement;
using bd::pivot::PivotField;

void Cubo::connectPivotEvents() {
    using bd::pivot::PivotTable;
    connect(DC, &PivotTable::hintRemoval, this, &Cubo::DC_HintRemoval);
    connect(DC, &PivotTable::elementDoubleClicked, this, &Cubo::DC_DblClick);
    connect(DC, &PivotTable::mouseButtonPressed, this, &Cubo::DC_MouseDown);
    connect(DC, &PivotTable::layoutChangedByUser, this, &Cubo::DC_LayoutChange);
    connect(DC, &PivotTable::chartRedraw, this, &Cubo::DC_ChartRedraw);
    // A re-pivot may happen inside a paint: the message waits for the event loop.
    connect(DC, &PivotTable::problemsFound, this, &Cubo::DC_ProblemsFound, Qt::QueuedConnection);
}

namespace {
constexpr int kHintGap = 8;  // pixels between the drag hint and what it must not cover
constexpr int kHintDrop = 4; // its point below the header area's top
} // namespace

void Cubo::MostrarToolDrag() {
    General::MostrarGlobo(TT1, "Drag and drop", HelpText, 0, 0, this);
    placeDragHint();
}

// The hint hangs in the pivot's header area, right of its chips and headers where there is room, so
// that it covers no data cell; it follows the header area when the window is laid out again.
void Cubo::placeDragHint() {
    BalloonTip* shown = TT1.window();
    if (!shown || !shown->isVisible()) return;
    const QRect header = DC->headerArea().translated(DC->viewport()->mapTo(this, QPoint(0, 0)));
    const int contentRight = DC->viewport()->mapTo(this, QPoint(DC->headerContentRight(), 0)).x();
    QPoint tip(contentRight + kHintGap, header.top() + kHintDrop);
    TT1.Show(tip.x(), tip.y(), this);
    // The body starts where the point is asked to be and stays inside the header area's width.
    const QRect body(mapFromGlobal(shown->geometry().topLeft()), shown->size());
    int dx = tip.x() - body.left();
    if (body.right() + dx > header.right() - kHintGap)
        dx = std::max(header.left() + kHintGap - body.left(), header.right() - kHintGap - body.right());
    if (dx == 0) return;
    tip.rx() += dx;
    TT1.Show(tip.x(), tip.y(), this);
}

void Cubo::DC_HintRemoval() {
    TT1.Destroy();
}

void Cubo::DC_MouseDown(int button, PivotElement e) {
    if (button == 2) DC_DblClick(e);
}

void Cubo::DC_DblClick(PivotElement e) {
    // A failure here ends the handler without a word.
    try {
        if (e.kind == PivotElement::FieldHeader) {
            if (e.field) MostrarRanking(e.field);
            return;
        }
        if (e.kind == PivotElement::RowMember) {
            if (PivotField* f = DC->rowFields().item(e.index)) MostrarRanking(f);
            return;
        }
        const int row = measureRowOf(e);
        if (row < 1 || !Vcampos) return;
        Vcampos->VaOnfocus = Vcampos->spCal;
        Vcampos->spCal->setActiveCell(Campos::ColMedida, row);
        Vcampos->cmdFieldProperties_Click();
    } catch (const std::exception& e) {
        bd::os::MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

int Cubo::measureRowOf(const PivotElement& e) const {
    // The cell's own data field names its measure: a caption may be shared, and the measure grid's
    // first row need not be a data field at all.
    PivotField* field = nullptr;
    if (e.kind == PivotElement::Cell)
        field = DC->dataFieldAt(e.row, e.column);
    else if (e.column >= 0)
        field = DC->dataFields().item(DC->dataFieldIndex(e.column));
    if (!field || !Vcampos) return 0;
    const bd::grid::Grid& cal = *Vcampos->spCal;
    for (int r = 1; r <= cal.maxRows(); ++r) {
        const QString name = cal.text(Campos::ColMedida, r);
        // Alert sub-rows repeat their measure's name.
        if (name.isEmpty() || cal.cellType(Campos::ColAgregado, r) == bd::grid::TypePlain) continue;
        if (name.compare(field->name(), Qt::CaseInsensitive) == 0) return r;
    }
    return 0;
}

void Cubo::DC_LayoutChange() {
    TT1.Destroy();
    DC->refresh();
    update();
    Salvar = true;
    const bd::os::Alive alive(this);
    Graph(QString());
    if (alive()) IndicarCantidades(false);
}

void Cubo::ReportFieldProblems(const QString& problems) {
    if (problems.isEmpty()) return;
    if (DC->lastError() == problems) DC->setProblemsReported();
    const QString text = "These fields could not be computed; the others are shown.\n" + problems;
    if (bd::os::unattended())
        bd::os::reportUnattendedFailure(QStringLiteral("Fields"), text);
    else
        bd::os::MsgBox(text, bd::os::Buttons::Ok, bd::os::Icon::Exclamation, QStringLiteral("Fields"));
}

void Cubo::DC_ProblemsFound() {
    if (!DC->problemsReported()) ReportFieldProblems(DC->lastError());
}

void Cubo::DC_ChartRedraw() {
    // The page fields' choices are part of the saved layout.
    Salvar = true;
    Graph(QString());
}

void Cubo::IndicarCantidades(bool Encero) {
    if (Encero) {
        sizePanel->setText("Rows: 0 , Measure Columns: 0 ");
        return;
    }
    sizePanel->setText(QString("Rows: %1 , Columns: %2")
                           .arg(DC->resultRows())
                           .arg(DC->resultColumns() + DC->rowFields().count()));
}

void Cubo::MostrarRanking(PivotField* field) {
    QPointer<RankForm> form;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<RankForm*>(w)) {
            form = open;
            break;
        }
    if (!form) {
        form = new RankForm(this);
        form->setPivotCube(DC);
        connect(form, &RankForm::sortChanged, this, [this] { Salvar = true; });
    }
    form->setSelectedField(field);
    if (!form || form->isVisible()) return;
    const bd::os::Alive alive(this);
    bd::os::runDialog(form);
    if (form) delete form.data();
    if (alive()) Graph(QString());
}
