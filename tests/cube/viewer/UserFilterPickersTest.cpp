// The value buttons of the user-filter grid on the example cube: each opens the picker of its field's
// type with the row's values and limits; what the user accepts goes into the row and re-runs the query.
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "cube/viewer/UserFilterFixture.h"
#include "cube/viewer/ViewerTestSupport.h"
#include "cube/viewer/frmSelectDate.h"
#include "cube/viewer/frmSelectNum.h"
#include "cube/viewer/frmSelectText.h"
#include "general/General.h"
#include "general/GeneralGrid.h"
#include "platform/controlhost/ControlHost.h"
#include "platform/os/AppPath.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QUuid>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace bd;
using bd::grid::Grid;
using bd::grid::TypeButton;

namespace {

// The pickers start from row 1 filtering Region by its values, with the range slider's library
// registered.
struct UserFilterPickers : test::UserFilterFixture {
    QString previousSeparator = General::sSepDecimal;

    void SetUp() override {
        UserFilterFixture::SetUp();
        if (HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(controlhost::RegisterControlLibrary(BD_APP_DIR "/libspanwell.so", &error))
            << error.toStdString();
        g().setCellTag(Cubo::ColUsrParentesis, 1, "SELECT DISTINCT Region FROM Sales ORDER BY 1");
        w.c->UltimaConsultaSQL.clear();
    }
    void TearDown() override { General::sSepDecimal = previousSeparator; }

    // Row 1 as a filter on another field of the example, in Between mode with these limits.
    void addBetweenRow(const QString& field, const QString& typeClass, const QString& from,
                       const QString& to) {
        g().setText(Cubo::ColUsrCampo, 1, field);
        g().setCellTag(Cubo::ColUsrCampo, 1, field);
        g().setText(Cubo::ColUsrOperador, 1, "Between");
        g().setCellTag(Cubo::ColUsrOperador, 1, typeClass);
        g().setCellTag(Cubo::ColUsrDesde, 1, from);
        g().setCellTag(Cubo::ColUsrHasta, 1, to);
        g().setCellType(Cubo::ColUsrHasta, 1, TypeButton);
        g().setLock(Cubo::ColUsrHasta, 1, false);
        g().setTypeButtonText(Cubo::ColUsrHasta, 1, "...");
        g().setCellTag(Cubo::ColUsrParentesis, 1, QString());
    }
    void press(int col) { emit g().buttonClicked(col, 1, 0); }
};

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

TEST_F(UserFilterPickers, ATextValuePickedFromTheListFiltersThePivot) {
    QStringList list;
    bool onlyOne = false;
    QString inicial;
    bd::test::ScopedDialogHandler handler([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectText*>(d);
        EXPECT_TRUE(f);
        if (!f) return int(QDialog::Rejected);
        list = items(f->FText);
        onlyOne = f->NoRange && f->TText->isHidden() && !f->TimeRange->UpperVisible();
        inicial = f->FText->currentText();
        f->FText->setCurrentIndex(f->FText->findText("North"));
        f->cmdAceptar->click();
        return int(QDialog::Accepted);
    });
    press(Cubo::ColUsrDesde);
    EXPECT_EQ(list, QStringList({"Central", "East", "North", "South", "West"}));
    EXPECT_TRUE(onlyOne);
    EXPECT_EQ(inicial, "A"); // no value and no limit: the picker's own start
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "North");
    EXPECT_TRUE(refreshed());
    EXPECT_NEAR(totalAmount(), sumOf("Region = ?", {"North"}), 0.005);
    EXPECT_FALSE(frmSelectText::loaded());
    EXPECT_TRUE(prompts->prompts.isEmpty()) << prompts->texts().join(" / ").toStdString();
}

// An Or row offers the same values as its base row: copied by "+", and taken from the base row by an
// Or row of a cube saved before it carried them.
TEST_F(UserFilterPickers, AnOrRowsTextPickerListsTheBaseRowsValues) {
    g().setTypeButtonText(Cubo::ColUsrDesde, 1, "North");
    press(Cubo::ColUsrAgregarOr);
    ASSERT_EQ(g().cellType(Cubo::ColUsrAgregarOr, 2), bd::grid::TypePlain);
    EXPECT_EQ(g().cellTag(Cubo::ColUsrParentesis, 2), g().cellTag(Cubo::ColUsrParentesis, 1));
    for (bool ownQuery : {true, false}) {
        SCOPED_TRACE(ownQuery ? "copied" : "the base row's");
        if (!ownQuery) g().setCellTag(Cubo::ColUsrParentesis, 2, QString());
        QStringList list;
        bd::test::ScopedDialogHandler handler([&](QDialog* d) {
            auto* f = qobject_cast<frmSelectText*>(d);
            if (!f) return int(QDialog::Rejected);
            list = items(f->FText);
            f->FText->setCurrentIndex(f->FText->findText(ownQuery ? "South" : "East"));
            f->cmdAceptar->click();
            return int(QDialog::Accepted);
        });
        emit g().buttonClicked(Cubo::ColUsrDesde, 2, 0);
        EXPECT_EQ(list, QStringList({"Central", "East", "North", "South", "West"}));
        EXPECT_TRUE(refreshed());
        EXPECT_NEAR(totalAmount(), sumOf("Region IN (?, ?)", {"North", ownQuery ? "South" : "East"}), 0.005);
    }
    EXPECT_TRUE(prompts->prompts.isEmpty()) << prompts->texts().join(" / ").toStdString();
}

TEST_F(UserFilterPickers, APickerClosedWithoutOkChangesNothing) {
    const double before = totalAmount();
    for (int col : {Cubo::ColUsrDesde, Cubo::ColUsrHasta}) {
        bd::test::ScopedDialogHandler handler([](QDialog* d) {
            d->close();
            return int(QDialog::Rejected);
        });
        g().setTypeButtonText(Cubo::ColUsrDesde, 1, "...");
        press(col);
        EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "...");
        EXPECT_FALSE(refreshed());
        EXPECT_FALSE(frmSelectText::loaded());
    }
    EXPECT_EQ(totalAmount(), before);
}

TEST_F(UserFilterPickers, BetweenTextValuesStartFromTheRowsValuesAndLimits) {
    g().setText(Cubo::ColUsrOperador, 1, "Between");
    g().setCellType(Cubo::ColUsrHasta, 1, TypeButton);
    g().setLock(Cubo::ColUsrHasta, 1, false);
    g().setTypeButtonText(Cubo::ColUsrDesde, 1, "Central");
    g().setTypeButtonText(Cubo::ColUsrHasta, 1, "...");
    g().setCellTag(Cubo::ColUsrDesde, 1, "B");
    g().setCellTag(Cubo::ColUsrHasta, 1, "M");
    struct {
        QString from, to, minRange, maxRange;
        int min, max, lower, upper;
    } seen;
    bd::test::ScopedDialogHandler handler([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectText*>(d);
        if (!f) return int(QDialog::Rejected);
        seen = {f->FText->currentText(),
                f->TText->currentText(),
                f->MinRange,
                f->MaxRange,
                f->TimeRange->Min(),
                f->TimeRange->Max(),
                f->TimeRange->LowerValue(),
                f->TimeRange->UpperValue()};
        f->TText->setCurrentIndex(f->TText->findText("North"));
        f->cmdAceptar->click();
        return int(QDialog::Accepted);
    });
    press(Cubo::ColUsrHasta);
    EXPECT_EQ(seen.from, "Central");
    EXPECT_EQ(seen.to, "M"); // no To value: the upper limit
    EXPECT_EQ(seen.minRange, "B");
    EXPECT_EQ(seen.maxRange, "M");
    EXPECT_EQ(seen.min, 2);
    EXPECT_EQ(seen.max, 13);
    EXPECT_EQ(seen.lower, 3);
    EXPECT_EQ(seen.upper, 13);
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "Central");
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrHasta, 1), "North");
    EXPECT_TRUE(refreshed());
    EXPECT_NEAR(totalAmount(), sumOf("Region BETWEEN ? AND ?", {"Central", "North"}), 0.005);
}

TEST_F(UserFilterPickers, NumbersArePickedBetweenTheLimitsInTheFieldsDecimals) {
    General::sSepDecimal = ".";
    addBetweenRow("Amount", "ISNUMERIC", "100", "2500,5");
    const struct {
        const char* format;
        int decimals;
    } cases[] = {{"", 2}, {"#,##0.000", 3}, {"#,##0", 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.format);
        General::EscribirCelda(*w.c->spCam, Campos::TagFormato, 6, tc.format); // Amount
        g().setTypeButtonText(Cubo::ColUsrDesde, 1, "...");
        g().setTypeButtonText(Cubo::ColUsrHasta, 1, "...");
        struct {
            int decimals, min, max, lower, upper;
            QString from, to, format;
        } seen{};
        bd::test::ScopedDialogHandler handler([&](QDialog* d) {
            auto* f = qobject_cast<frmSelectNum*>(d);
            if (!f) return int(QDialog::Rejected);
            seen = {f->CantDecimals,
                    f->TimeRange->Min(),
                    f->TimeRange->Max(),
                    f->TimeRange->LowerValue(),
                    f->TimeRange->UpperValue(),
                    f->FText->text(),
                    f->TText->text(),
                    f->Formato};
            f->FText->setText("150");
            f->TText->setText("900.5");
            f->cmdAceptar->click();
            return int(QDialog::Accepted);
        });
        press(Cubo::ColUsrDesde);
        EXPECT_EQ(seen.decimals, tc.decimals);
        EXPECT_EQ(seen.format, tc.format);
        EXPECT_EQ(seen.min, 100);
        EXPECT_EQ(seen.max, 2500); // 2500.5 to the even neighbour
        EXPECT_EQ(seen.lower, 100);
        EXPECT_EQ(seen.upper, 2500);
        EXPECT_EQ(seen.from, "100");
        EXPECT_EQ(seen.to, "2500,5");
        EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "150");
        EXPECT_EQ(g().typeButtonText(Cubo::ColUsrHasta, 1), "900.5");
        EXPECT_TRUE(refreshed());
        EXPECT_NEAR(totalAmount(), sumOf("Amount BETWEEN 150 AND 900.5"), 0.005);
    }
    EXPECT_TRUE(prompts->prompts.isEmpty()) << prompts->texts().join(" / ").toStdString();
}

TEST_F(UserFilterPickers, DatesArePickedInsideTheLimitsAndWrittenInIso) {
    addBetweenRow("SaleDate", "ISDATE", "2024-01-01", "2025-12-31");
    struct {
        QDateTime minDate, maxDate, from, to;
        int max;
    } seen;
    bd::test::ScopedDialogHandler handler([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectDate*>(d);
        if (!f) return int(QDialog::Rejected);
        seen = {f->MinDate, f->MaxDate, f->FDate->dateTime(), f->TDate->dateTime(), f->TimeRange->Max()};
        f->FDate->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        f->TDate->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
        f->cmdAceptar->click();
        return int(QDialog::Accepted);
    });
    press(Cubo::ColUsrDesde);
    EXPECT_EQ(seen.minDate, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_EQ(seen.maxDate, QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    EXPECT_EQ(seen.from, seen.minDate); // no values: the limits
    EXPECT_EQ(seen.to, seen.maxDate);
    EXPECT_EQ(seen.max, 730);
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "2024-03-01 00:00:00");
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrHasta, 1), "2024-03-31 00:00:00");
    EXPECT_TRUE(refreshed());
    EXPECT_NEAR(totalAmount(), sumOf("SaleDate BETWEEN '2024-03-01' AND '2024-03-31'"), 0.005);

    // The values picked before come back with their times of day; limits that are no dates are left
    // out and the span takes in the data (March, as filtered now) and the values.
    g().setTypeButtonText(Cubo::ColUsrDesde, 1, "2024-03-05 08:30:00");
    g().setTypeButtonText(Cubo::ColUsrHasta, 1, "2024-02-20");
    g().setCellTag(Cubo::ColUsrDesde, 1, "yesterday");
    g().setCellTag(Cubo::ColUsrHasta, 1, "...");
    QTime time;
    bd::test::ScopedDialogHandler again([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectDate*>(d);
        if (!f) return int(QDialog::Rejected);
        seen = {f->MinDate, f->MaxDate, f->FDate->dateTime(), f->TDate->dateTime(), f->TimeRange->Max()};
        time = f->FHour->time();
        f->close();
        return int(QDialog::Rejected);
    });
    press(Cubo::ColUsrDesde);
    EXPECT_EQ(seen.minDate, QDateTime(QDate(2024, 2, 20), QTime(0, 0))); // the earlier value
    EXPECT_EQ(seen.maxDate, QDateTime(QDate(2024, 3, 31), QTime(0, 0))); // the data's last day
    EXPECT_EQ(seen.from, QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(time, QTime(8, 30));
    EXPECT_EQ(seen.max, 40);
    EXPECT_FALSE(refreshed());
}

// Values with quotes and backslashes reach SQL as data: each filters exactly its own rows.
TEST_F(UserFilterPickers, APickedValueWithQuotesOrBackslashesFiltersExactlyItsRows) {
    const QStringList oddValues = {"O'Brien",         "back\\slash",     "\"Quoted\"",
                                   "it\\'s both\\\\", "semi;colon -- x", "' OR '1'='1"};
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(home.path("Example.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db,
                               "INSERT INTO Sales (SaleDate, Region, Product, Salesperson, Quantity, Amount) "
                               "VALUES ('2024-06-01', ?, 'Mouse', 'Ana Ruiz', 1, ?)",
                               -1, &st, nullptr),
            SQLITE_OK);
        for (int i = 0; i < oddValues.size(); ++i) {
            const QByteArray v = oddValues[i].toUtf8();
            sqlite3_bind_text(st, 1, v.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, 10.0 * (i + 1));
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    for (const QString& value : oddValues) {
        SCOPED_TRACE(value.toStdString());
        bool inList = false;
        bd::test::ScopedDialogHandler handler([&](QDialog* d) {
            auto* f = qobject_cast<frmSelectText*>(d);
            if (!f) return int(QDialog::Rejected);
            const int i = f->FText->findText(value, Qt::MatchExactly);
            inList = i >= 0;
            f->FText->setCurrentIndex(i);
            f->cmdAceptar->click();
            return int(QDialog::Accepted);
        });
        press(Cubo::ColUsrDesde);
        EXPECT_TRUE(inList);
        EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), value);
        EXPECT_TRUE(refreshed());
        const double expected = sumOf("Region = ?", {value});
        EXPECT_GT(expected, 0);
        EXPECT_NEAR(totalAmount(), expected, 0.005);
        EXPECT_TRUE(prompts->prompts.isEmpty()) << prompts->texts().join(" / ").toStdString();
    }
}

TEST_F(UserFilterPickers, RowsOfOtherTypeClassesOpenNoPicker) {
    g().setCellTag(Cubo::ColUsrOperador, 1, "ISBINARY");
    int shown = 0;
    bd::test::ScopedDialogHandler handler([&](QDialog*) { return ++shown, int(QDialog::Rejected); });
    press(Cubo::ColUsrDesde);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(refreshed());
}

// Without a value or a limit the number picker opens on the range of the field in the data the table
// holds, in the field's decimals; a limit still wins on its side, and a field the data lacks keeps the
// picker's own start.
TEST_F(UserFilterPickers, TheNumberPickerOpensOnTheDatasRange) {
    const struct {
        const char *field, *fromLimit, *toLimit, *format, *separator;
        int min, max, lower, upper;
        const char *from, *to;
    } cases[] = {
        // Amount runs from 22.5 to 11866.8 in the example: the texts rounded outwards to the field's
        // decimals keep every value; the slider's whole positions too.
        {"Amount", "", "", "", ",", 22, 11867, 22, 11867, "22,50", "11866,80"},
        {"Amount", "", "", "#,##0.000", ".", 22, 11867, 22, 11867, "22.500", "11866.800"},
        {"Amount", "", "", "#,##0", ".", 22, 11867, 22, 11867, "22", "11867"},
        {"Amount", "", "", "#,##0.0", ".", 22, 11867, 22, 11867, "22.5", "11866.8"},
        {"Amount", "100", "...", "", ",", 100, 11867, 100, 11867, "100", "11866,80"},
        {"Quantity", "", "", "#,##0", ".", 1, 12, 1, 12, "1", "12"},
        {"Missing", "", "", "", ",", 0, 1000, 0, 0, "0,00", "0,00"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.field) + " " + tc.fromLimit + "/" + tc.toLimit + " " + tc.format);
        General::sSepDecimal = tc.separator;
        addBetweenRow(tc.field, "ISNUMERIC", tc.fromLimit, tc.toLimit);
        g().setTypeButtonText(Cubo::ColUsrDesde, 1, "...");
        for (int r = 1; r <= w.c->spCam->maxRows(); ++r)
            if (w.c->spCam->text(Campos::ColCampo, r) == tc.field)
                General::EscribirCelda(*w.c->spCam, Campos::TagFormato, r, tc.format);
        struct {
            int min, max, lower, upper;
            QString from, to;
        } seen{};
        bd::test::ScopedDialogHandler handler([&](QDialog* d) {
            auto* f = qobject_cast<frmSelectNum*>(d);
            if (!f) return int(QDialog::Rejected);
            seen = {f->TimeRange->Min(),        f->TimeRange->Max(), f->TimeRange->LowerValue(),
                    f->TimeRange->UpperValue(), f->FText->text(),    f->TText->text()};
            f->close();
            return int(QDialog::Rejected);
        });
        press(Cubo::ColUsrDesde);
        EXPECT_EQ(seen.min, tc.min);
        EXPECT_EQ(seen.max, tc.max);
        EXPECT_EQ(seen.lower, tc.lower);
        EXPECT_EQ(seen.upper, tc.upper);
        EXPECT_EQ(seen.from, tc.from);
        EXPECT_EQ(seen.to, tc.to);
        EXPECT_FALSE(refreshed());
    }
}

// Without a value or a limit the date picker opens on the field's first and last date in the data,
// with their times of day; a limit still wins on its side; without data two values set the span.
TEST_F(UserFilterPickers, TheDatePickerOpensOnTheDatasRange) {
    struct Seen {
        QDateTime minDate, maxDate, from, to;
        QTime fromTime, toTime;
        int max = -1, lower = -1, upper = -1;
    };
    auto open = [&] {
        Seen seen;
        bd::test::ScopedDialogHandler handler([&](QDialog* d) {
            auto* f = qobject_cast<frmSelectDate*>(d);
            if (!f) return int(QDialog::Rejected);
            seen = {f->MinDate,
                    f->MaxDate,
                    f->FDate->dateTime(),
                    f->TDate->dateTime(),
                    f->FHour->time(),
                    f->THour->time(),
                    f->TimeRange->Max(),
                    f->TimeRange->LowerValue(),
                    f->TimeRange->UpperValue()};
            f->close();
            return int(QDialog::Rejected);
        });
        press(Cubo::ColUsrDesde);
        return seen;
    };
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0)), last(QDate(2025, 12, 31), QTime(0, 0));
    addBetweenRow("SaleDate", "ISDATE", "", "");
    Seen s = open();
    EXPECT_EQ(s.minDate, first);
    EXPECT_EQ(s.maxDate, last);
    EXPECT_EQ(s.from, first);
    EXPECT_EQ(s.to, last);
    EXPECT_EQ(s.max, 730);
    EXPECT_EQ(s.lower, 0);
    EXPECT_EQ(s.upper, 730);

    addBetweenRow("SaleDate", "ISDATE", "2025-01-01", "");
    s = open();
    EXPECT_EQ(s.minDate, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(s.maxDate, last);
    EXPECT_EQ(s.from, s.minDate);

    // A last sale late in the day: the To side takes its time too, so the day is not cut short.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(home.path("Example.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO Sales (SaleDate, Region, Product, Salesperson, Quantity, Amount) "
                               "VALUES ('2026-02-01 18:45:00', 'North', 'Mouse', 'Ana Ruiz', 1, 10)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(w.v->DC->setAfterSql(true)) << w.v->DC->lastError().toStdString();
    addBetweenRow("SaleDate", "ISDATE", "", "");
    s = open();
    EXPECT_EQ(s.maxDate, QDateTime(QDate(2026, 2, 1), QTime(18, 45)));
    EXPECT_EQ(s.to, s.maxDate);
    EXPECT_EQ(s.toTime, QTime(18, 45));
    EXPECT_EQ(s.fromTime, QTime(0, 0));

    // A field the data lacks: today on both sides, or the span between two values set.
    bd::test::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(10, 30)));
    addBetweenRow("Missing", "ISDATE", "", "");
    s = open();
    EXPECT_EQ(s.from, clock.now());
    EXPECT_EQ(s.to, clock.now());
    g().setTypeButtonText(Cubo::ColUsrDesde, 1, "2024-03-05 08:30:00");
    g().setTypeButtonText(Cubo::ColUsrHasta, 1, "2024-02-20");
    s = open();
    EXPECT_EQ(s.minDate, QDateTime(QDate(2024, 2, 20), QTime(0, 0)));
    EXPECT_EQ(s.maxDate, QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    EXPECT_EQ(s.max, 14);
    EXPECT_FALSE(refreshed());
}

// A date picked with its time of day shows whole in the From and To cells: the columns follow the
// values, and come back to their width when the values go.
TEST_F(UserFilterPickers, TheFromAndToCellsShowAWholeDateAndTime) {
    addBetweenRow("SaleDate", "ISDATE", "", "");
    bd::test::ScopedDialogHandler handler([&](QDialog* d) {
        auto* f = qobject_cast<frmSelectDate*>(d);
        if (!f) return int(QDialog::Rejected);
        f->FDate->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        f->FHour->setTime(QTime(8, 30, 15));
        f->THour->setTime(QTime(23, 59, 59));
        f->cmdAceptar->click();
        return int(QDialog::Accepted);
    });
    w.v->resize(1000, 700);
    w.v->show();
    press(Cubo::ColUsrDesde);
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrDesde, 1), "2025-01-01 08:30:15");
    EXPECT_EQ(g().typeButtonText(Cubo::ColUsrHasta, 1), "2025-12-31 23:59:59");
    QAbstractItemModel* m = g().view()->model();
    for (int col : {Cubo::ColUsrDesde, Cubo::ColUsrHasta}) {
        EXPECT_GT(g().colWidth(col), Cubo::FilterColumnChars);
        EXPECT_EQ(m->data(m->index(0, col - 1), Qt::ToolTipRole).toString(), "") << "shown whole";
    }
    g().grab().save(QCoreApplication::applicationDirPath() + "/user-filter-dates.png");
    g().setTypeButtonText(Cubo::ColUsrDesde, 1, "...");
    g().setTypeButtonText(Cubo::ColUsrHasta, 1, "...");
    for (int col : {Cubo::ColUsrDesde, Cubo::ColUsrHasta})
        EXPECT_EQ(g().colWidth(col), Cubo::FilterColumnChars);
}
