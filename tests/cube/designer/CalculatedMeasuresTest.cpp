// Calculated measures from the editor to the pivot: formulas built as the user builds them, new
// measures that never overwrite others, ids that would take a field's place, formulas that cannot be
// read or computed.
#include "common/Seams.h"
#include "cube/designer/GridEditingSupport.h"
#include "cube/designer/frmFormula.h"
#include "platform/os/Machine.h"
#include "platform/osui/DialogRunner.h"
#include "platform/pivot/engine/Formula.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <map>

using namespace gridedit;

namespace {

// Sums per region and in total of an SQL expression, as SQLite computes them.
std::map<QString, double> sqliteTotals(const QString& file, const QString& expression) {
    std::map<QString, double> out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec("SELECT REGION, " + expression + " FROM t GROUP BY REGION");
        while (q.next())
            out[q.value(0).toString()] = q.value(1).toDouble();
        q.exec("SELECT " + expression + " FROM t");
        if (q.next()) out["Grand Total"] = q.value(0).toDouble();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The editor as the user works it: entries double-clicked in the list, operator buttons pressed.
struct Editor {
    frmFormula& f;
    void pick(const QString& entry) {
        const auto found = f.lstAvailFields->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        f.lstAvailFields->setCurrentItem(found[0]);
        f.lstAvailFields_DblClick();
    }
    void op(int index) { f.btnInsMathSymbol[index]->click(); }
};

struct Calculated : GridEditing {
    // The new-measure button with the editor answered by fill (which presses OK or not).
    void newMeasure(const std::function<void(frmFormula&)>& fill) {
        bd::test::ScopedDialogHandler h([&](QDialog* d) {
            if (auto* f = qobject_cast<frmFormula*>(d)) fill(*f);
            return d->result();
        });
        c().cmdCalcField->click();
    }
    int rowOf(const QString& id) {
        for (int r = 1; r <= measureGrid().maxRows(); ++r)
            if (measureGrid().text(Campos::ColMedida, r) == id) return r;
        return 0;
    }
};

} // namespace

// Measures whose names are no plain words, one at a time: the double-click writes each so that the
// formula reads it as that measure, and the pivot shows SQLite's own differences per region and in
// total.
TEST(CalculatedMeasureNames, TheEditorQuotesNamesSoThePivotComputesWhatTheyMean) {
    struct Case {
        QString name, formula;
    } cases[] = {
        {"2024", "[2024]-[2023]"},
        {"Net-Sales", "[Net-Sales]-[2023]"},
        {"Sales (EUR)", "[Sales (EUR)]-[2023]"},
        {"x y", "[x y]-[2023]"},
        {"AMOUNT", "AMOUNT-[2023]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        const QString q = '"' + k.name + '"';
        refreshtest::TestCube t({"create table t (REGION text, \"2023\" real, " + q + " real)",
                                 "insert into t values ('N', 100, 150), ('N', 20.5, 20.25), ('S', 70, 50), "
                                 "('S', 0.1, 0.2), ('E', 5, 5)"});
        t.sql("select REGION, \"2023\", " + q + " from t");
        Campos& c = *t.c;
        const QString fields[] = {"REGION", "2023", k.name};
        for (int i = 0; i < 3; ++i) {
            c.spCam->setText(Campos::ColCampo, i + 1, fields[i]);
            c.spCam->setText(Campos::ColDimension, i + 1, i == 0 ? "1" : "0");
            c.spCam->setCellTag(Campos::ColTipoCampo, i + 1, i == 0 ? "ISTEXT" : "ISNUMERIC");
        }
        for (int i = 1; i <= 2; ++i) {
            c.spCal->setText(Campos::ColMedida, i, fields[i]);
            c.spCal->setText(Campos::ColVisible, i, "1");
            c.spCal->setText(Campos::ColAgregado, i, "Sum");
        }
        bd::test::ScopedPrompter p;
        QString built;
        {
            bd::test::ScopedDialogHandler h([&](QDialog* d) {
                auto* f = qobject_cast<frmFormula*>(d);
                if (!f) return int(QDialog::Rejected);
                Editor e{*f};
                e.pick(k.name);
                e.op(3); // "-"
                e.pick("2023");
                built = f->txtFormula->text();
                f->cmdAceptar->click();
                return f->result();
            });
            c.cmdCalcField->click();
        }
        EXPECT_EQ(built, k.formula);
        EXPECT_EQ(c.spCal->cellTag(Campos::TagFormula, 3), k.formula);
        c.Recarga = true;
        c.CargarDefinicionEnCubo();
        EXPECT_TRUE(p->prompts.isEmpty()) << p->texts().join("; ").toStdString();
        bd::pivot::PivotTable& dc = *t.viewer->DC;
        dc.fields().item("REGION")->setOrientation(bd::pivot::RowArea);
        const auto want = sqliteTotals(t.dbFile, "SUM(" + q + ") - SUM(\"2023\")");
        ASSERT_EQ(dc.resultRows(), 4);
        ASSERT_EQ(dc.columnHeaderText(2, 0), "Calculation 1");
        for (int r = 0; r < dc.resultRows(); ++r)
            EXPECT_DOUBLE_EQ(dc.cellValue(r, 2).toDouble(), want.at(dc.rowHeaderText(r, 0)))
                << dc.rowHeaderText(r, 0).toStdString();
    }
}

// Two new measures in a row keep the first; each gets an id and a caption no measure has yet, also
// past measures and fields named like the defaults.
TEST_F(Calculated, EachNewMeasureGetsAnIdAndCaptionOfItsOwn) {
    measure("Amount");
    field("Calculation_2", "ISNUMERIC", "0"); // a query field of the name the second would get
    QStringList ids, captions;
    for (const char* formula : {"Amount * 2", "Amount * 3"})
        newMeasure([&](frmFormula& f) {
            ids << f.txtId->text();
            captions << f.txtCaption->text();
            f.txtFormula->setText(formula);
            f.cmdAceptar->click();
        });
    EXPECT_EQ(ids, QStringList({"Calculation_1", "Calculation_3"}));
    EXPECT_EQ(captions, QStringList({"Calculation 1", "Calculation 3"}));
    EXPECT_EQ(measureGrid().cellTag(Campos::TagFormula, rowOf("Calculation_1")), "Amount * 2");
    EXPECT_EQ(measureGrid().cellTag(Campos::TagFormula, rowOf("Calculation_3")), "Amount * 3");
    EXPECT_TRUE(texts().isEmpty()) << texts().join("; ").toStdString();
}

// Typing the id of another calculated measure asks before replacing it: No goes back to the editor,
// Yes replaces it. Editing a measure under its own id replaces it without a question.
TEST_F(Calculated, AnotherMeasuresIdAsksBeforeReplacingIt) {
    measure("Amount");
    newMeasure([](frmFormula& f) {
        f.txtFormula->setText("Amount * 2");
        f.cmdAceptar->click();
    });
    ASSERT_EQ(rowOf("Calculation_1"), 2);
    int shown = 0;
    p->answer(bd::os::Answer::No);
    p->answer(bd::os::Answer::Yes);
    newMeasure([&](frmFormula& f) {
        ++shown;
        f.txtId->setText("calculation_1");
        f.txtFormula->setText(shown == 1 ? "Amount * 3" : "Amount * 4");
        f.cmdAceptar->click();
    });
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(p->prompts.size(), 2);
    EXPECT_EQ(p->prompts[0].text,
              "The calculated field Calculation_1 already exists. Do you want to replace it ?");
    EXPECT_EQ(p->prompts[0].title, "Existing field");
    EXPECT_EQ(names(measureGrid()), QStringList({"Amount", "calculation_1"}));
    EXPECT_EQ(measureGrid().cellTag(Campos::TagFormula, 2), "Amount * 4");

    // The measure grid's double click edits it in place.
    bd::test::ScopedDialogHandler h([](QDialog* d) {
        auto* f = qobject_cast<frmFormula*>(d);
        f->txtFormula->setText("Amount * 5");
        f->cmdAceptar->click();
        return f->result();
    });
    c().spCal_DblClick(Campos::ColMedida, 2);
    EXPECT_EQ(measureGrid().cellTag(Campos::TagFormula, 2), "Amount * 5");
    EXPECT_EQ(p->prompts.size(), 2);
}

// An id that a field of the query holds would take the field's place in the pivot: refused, and the
// editor opens again with what was typed.
TEST_F(Calculated, AnIdOfAQueryFieldIsRefused) {
    field("REGION", "ISTEXT");
    measure("Amount");
    QStringList seen;
    newMeasure([&](frmFormula& f) {
        seen << f.txtId->text();
        if (seen.size() == 1) {
            f.txtId->setText("region");
            f.txtFormula->setText("Amount * 2");
            f.cmdAceptar->click();
        }
    });
    EXPECT_EQ(seen, QStringList({"Calculation_1", "region"}));
    EXPECT_EQ(texts(), QStringList{"The query has a field REGION: choose another Id."});
    EXPECT_EQ(names(measureGrid()), QStringList{"Amount"});
    EXPECT_EQ(names(fieldGrid()), QStringList{"REGION"});
}

// OK on a formula that does not read tells why and keeps the editor open; one that reads closes it.
// Names are not checked here: the pivot tells which it cannot find.
TEST(FormulaEditor, OkTellsAFormulaThatDoesNotRead) {
    bd::test::ScopedPrompter p;
    struct Case {
        const char* formula;
        const char* message; // "" when OK closes the editor
    } cases[] = {
        {"(Amount * 2", "The formula cannot be read: Missing ')' in the formula."},
        {"Amount * ", "The formula cannot be read: The formula ends too early."},
        {"[Net-Sales", "The formula cannot be read: Missing ']' in the formula."},
        {"Amount * 1e309", "The formula cannot be read: The number 1e309 is out of range."},
        {"NoSuchMeasure * 1e-3", ""},
        {"[2024] - [2023]", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.formula);
        frmFormula f;
        f.txtFormula->setText(k.formula);
        const int before = p->prompts.size();
        f.cmdAceptar->click();
        EXPECT_EQ(f.Cambio, *k.message == '\0');
        EXPECT_EQ(refreshtest::paintedAsError(f.txtFormula), *k.message != '\0');
        if (*k.message) {
            ASSERT_EQ(p->prompts.size(), before + 1);
            EXPECT_EQ(p->prompts.last().text, k.message);
        } else {
            EXPECT_EQ(p->prompts.size(), before);
        }
    }
    // Where the locale writes decimals with a comma, so does the formula.
    bd::test::ScopedDecimalSeparator separator(QStringLiteral(","));
    frmFormula f;
    f.txtFormula->setText("AMOUNT * 0,5");
    f.cmdAceptar->click();
    EXPECT_TRUE(f.Cambio);
    EXPECT_TRUE(f.lblQuoting->text().contains("0,5")) << f.lblQuoting->text().toStdString();
}

// A cycle and a formula over a hidden measure: the load says which measures cannot be computed and
// why, once, and the other measures still show.
TEST(CalculatedMeasureProblems, TheLoadNamesMeasuresItCannotCompute) {
    refreshtest::TestCube t({"create table t (REGION text, AMT real, QTY integer)",
                             "insert into t values ('N', 10, 1), ('S', 30, 3)"});
    t.sql("select * from t");
    Campos& c = *t.c;
    c.spCam->setText(Campos::ColCampo, 1, "REGION");
    c.spCam->setText(Campos::ColDimension, 1, "1");
    struct Row {
        const char* name;
        const char* visible;
        const char* formula;
    } rows[] = {{"AMT", "1", ""},
                {"QTY", "0", ""},
                {"CYC1", "1", "CYC2 + 1"},
                {"CYC2", "1", "CYC1 + 1"},
                {"PERUNIT", "1", "AMT / QTY"},
                {"DOUBLE", "1", "AMT * 2"}};
    for (int i = 0; i < int(std::size(rows)); ++i) {
        c.spCal->setText(Campos::ColMedida, i + 1, rows[i].name);
        c.spCal->setText(Campos::ColVisible, i + 1, rows[i].visible);
        c.spCal->setText(Campos::ColAgregado, i + 1, "Sum");
        c.spCal->setCellTag(Campos::TagFormula, i + 1, rows[i].formula);
    }
    c.Recarga = true;
    bd::test::ScopedPrompter p;
    c.CargarDefinicionEnCubo();
    QCoreApplication::processEvents(); // a report waiting for the event loop would come now
    ASSERT_EQ(p->prompts.size(), 1) << p->texts().join("; ").toStdString();
    EXPECT_EQ(p->prompts[0].title, "Fields");
    EXPECT_EQ(p->prompts[0].text, "These fields could not be computed; the others are shown.\n"
                                  "Calculated field 'CYC1': its formula leads back to itself through CYC2.\n"
                                  "Calculated field 'CYC2': its formula leads back to itself through CYC1.\n"
                                  "Calculated field 'PERUNIT': Unknown field 'QTY' in the formula.");
    bd::pivot::PivotTable& dc = *t.viewer->DC;
    EXPECT_TRUE(dc.isVisibleTo(t.viewer));
    EXPECT_EQ(dc.cellValue(dc.resultRows() - 1, 0).toDouble(), 40);
    EXPECT_EQ(dc.cellValue(dc.resultRows() - 1, 4).toDouble(), 80);
    // Re-pivoting by the user's work raises nothing already told.
    dc.fields().item("REGION")->setOrientation(bd::pivot::RowArea);
    dc.recalculate();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->prompts.size(), 1);
    // AMT leaves the data area: the viewer tells the new problem once, whatever re-pivots after it.
    dc.fields().item("AMT")->setOrientation(bd::pivot::Hidden);
    dc.refresh();
    dc.refresh();
    QCoreApplication::processEvents();
    ASSERT_EQ(p->prompts.size(), 2);
    EXPECT_TRUE(p->prompts[1].text.endsWith("Calculated field 'DOUBLE': Unknown field 'AMT' in the formula."))
        << p->prompts[1].text.toStdString();
    dc.recalculate();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->prompts.size(), 2);
}
