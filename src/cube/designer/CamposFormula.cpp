// Calculated measures: the formula editor's result becomes a row of spCal whose formula tag holds
// the expression the pivot evaluates.
#include "cube/designer/Campos.h"
#include "cube/designer/frmFormula.h"
#include "platform/os/Alive.h"

#include "cube/viewer/Cubo.h"
#include "general/General.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

using namespace bd::grid;
using bd::os::Buttons;
using bd::os::Icon;
using bd::os::MsgBox;

namespace {
constexpr int kDecimalsWithoutFormat = 2;

bool isSubRow(const Grid& g, int row) {
    return g.cellType(DefinitionGrids::ColAgregado, row) == TypePlain;
}

struct FormulaTarget {
    int row = 0;             // 0: no row of that id
    QString ordinaryMeasure; // the name of an ordinary measure that holds the id
    QString queryField;      // the name of a field of the query that holds the id
};

// The calculated measure of that id (any letter case): its main row. Its alert sub-rows carry the
// formula too and must not be taken for the measure.
FormulaTarget findTarget(const Grid& g, const QString& id) {
    FormulaTarget d;
    const QString wanted = id.toUpper();
    for (int r = 1; r <= g.maxRows(); ++r) {
        const QString name = g.text(DefinitionGrids::ColMedida, r);
        if (name.isEmpty() || name.toUpper() != wanted) continue;
        if (g.cellTag(DefinitionGrids::TagFormula, r).isEmpty()) {
            d.ordinaryMeasure = name;
            return d;
        }
        if (d.row == 0 && !isSubRow(g, r)) d.row = r;
    }
    return d;
}
// A field of the query that holds the id: a calculated measure of that name would take the
// field's place in the pivot.
QString queryFieldNamed(const Grid& cam, const QString& id) {
    for (int r = 1; r <= cam.maxRows(); ++r) {
        const QString name = cam.text(DefinitionGrids::ColCampo, r);
        if (!name.isEmpty() && name.compare(id, Qt::CaseInsensitive) == 0) return name;
    }
    return QString();
}

bool captionTaken(const Grid& cal, const QString& caption) {
    for (int r = 1; r <= cal.maxRows(); ++r) {
        const QString name = cal.text(DefinitionGrids::ColMedida, r);
        if (name.isEmpty()) continue;
        const QString shown = cal.cellTag(DefinitionGrids::TagCaption, r);
        if ((shown.isEmpty() ? name : shown).compare(caption, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
} // namespace

frmFormula* Campos::Formula() {
    if (!formula_) formula_ = new frmFormula(this);
    return formula_;
}

void Campos::cmdCalcField_Click() {
    // A new measure starts from an id and a caption that no measure or field has yet.
    frmFormula* f = Formula();
    for (int n = 1; n <= spCal->maxRows() + 1; ++n) {
        const QString id = QStringLiteral("Calculation_%1").arg(n),
                      caption = QStringLiteral("Calculation %1").arg(n);
        const FormulaTarget taken = findTarget(*spCal, id);
        if (taken.row || !taken.ordinaryMeasure.isEmpty() || !queryFieldNamed(*spCam, id).isEmpty() ||
            captionTaken(*spCal, caption))
            continue;
        f->txtId->setText(id);
        f->txtCaption->setText(caption);
        break;
    }
    SetCalculatedField();
}

void Campos::SetCalculatedField() {
    const bd::os::Alive alive(this);
    QPointer<frmFormula> f = Formula();
    // The id the editor opens with: keeping it edits that measure in place, another measure's id asks.
    const QString openedAs = f->txtId->text();
    struct DeleteOnExit {
        QPointer<frmFormula>& f;
        ~DeleteOnExit() {
            if (f) delete f.data();
        }
    } unload{f};
    f->lstAvailFields->clear();
    for (int r = 1; r <= spCal->maxRows(); ++r) {
        const QString name = spCal->text(ColMedida, r);
        if (!name.isEmpty() && spCal->text(ColVisible, r) == "1") f->lstAvailFields->addItem(name);
    }
    FormulaTarget target;
    for (;;) {
        f->Cambio = false;
        bd::os::runDialog(f);
        if (!alive(f, spCal) || !f->Cambio) return;
        const QString id = f->txtId->text();
        target = findTarget(*spCal, id);
        if (const QString field = queryFieldNamed(*spCam, id); !field.isEmpty()) {
            MsgBox("The query has a field " + field + ": choose another Id.", Buttons::Ok, Icon::Information,
                   "Existing field");
        } else if (!target.ordinaryMeasure.isEmpty()) {
            MsgBox("The field " + target.ordinaryMeasure + " already exists.", Buttons::Ok, Icon::Information,
                   "Existing field");
        } else if (target.row && id.compare(openedAs, Qt::CaseInsensitive) != 0) {
            const QString name = spCal->text(ColMedida, target.row);
            if (MsgBox("The calculated field " + name + " already exists. Do you want to replace it ?",
                       Buttons::YesNo, Icon::Question, "Existing field") == bd::os::Answer::Yes)
                break;
        } else {
            break;
        }
        if (!alive(f)) return;
    }
    if (!alive(f, spCal)) return;
    Grid& g = *spCal;
    const bool fresh = target.row == 0;
    const int row = fresh ? BuscarPosicion(g) : target.row;
    if (row == 0) {
        MsgBox("The measure grid is full: remove a row to add a calculated field.", Buttons::Ok,
               Icon::Information, "Measures");
        return;
    }
    if (VCubo) VCubo->Salvar = true;
    Recarga = true;
    const QString format = f->txtFormat->text();
    const int decimals = format.isEmpty() ? kDecimalsWithoutFormat : General::ContarDecimales(format);
    const QString sep = General::sSepDecimal.isEmpty() ? QStringLiteral(".") : General::sSepDecimal;
    g.setText(ColMedida, row, f->txtId->text());
    g.setText(ColVisible, row, "1");
    g.setLock(ColAgregado, row, true);
    // A measure edited again keeps its alert bounds, colours and recipients.
    if (fresh)
        for (int c : {ColLimiteInferior, ColLimiteSuperior})
            g.setText(c, row, "0" + sep + "00");
    // The alert sub-rows below follow their measure.
    int last = row;
    if (!fresh)
        while (last < g.maxRows() && isSubRow(g, last + 1) &&
               g.text(ColMedida, last + 1).toUpper() == g.text(ColMedida, row).toUpper())
            ++last;
    for (int r = row; r <= last; ++r) {
        if (r != row) g.setText(ColMedida, r, f->txtId->text());
        g.setCellTag(TagCaption, r, f->txtCaption->text());
        g.setCellTag(TagFormato, r, format);
        g.setCellTag(TagFormula, r, f->txtFormula->text());
        for (int c : {ColLimiteInferior, ColLimiteSuperior})
            g.setTypeFloatDecimalPlaces(c, r, decimals);
    }
}
