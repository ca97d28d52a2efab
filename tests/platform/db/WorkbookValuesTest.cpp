// Workbooks written by other programs (.xls and .xlsx), every cell compared with what an independent
// reader (xlrd, openpyxl) reads in the same file: formula results, dates of both date systems, times
// of day, truth values, numbers in text columns, trailing formatted rows, empty and too wide sheets.
#include "common/TestSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/DbTestData.h"
#include "platform/db/FileImport.h"
#include "platform/db/OfficeFiles.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace bd::db;
using namespace bd::dbtest;

namespace {

QString realFile(const QString& name) {
    return bd::test::sharedDir() + "/fixtures/real-files/" + name;
}

QString workbookConnection(const QString& file) {
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file;
}

enum class Class { Number, Date, Boolean, Text };

Class classOfType(int t) {
    if (t == 7 || t == 135) return Class::Date;
    if (t == 11) return Class::Boolean;
    if (t == 200 || t == 201 || t == 203) return Class::Text;
    return Class::Number;
}

// What a column holding these cells is: numbers, dates or truth values when all its cells are, else text.
Class expectedClass(const QVector<QJsonArray>& rows, int col) {
    QString kinds;
    for (const auto& r : rows)
        if (col < r.size() && r[col].isArray()) {
            const QString k = r[col].toArray()[0].toString();
            if (!kinds.contains(k)) kinds += k;
        }
    if (kinds == "n") return Class::Number;
    if (kinds == "d") return Class::Date;
    if (kinds == "b") return Class::Boolean;
    return Class::Text;
}

// A cell as a text column shows it.
QString cellText(const QJsonArray& c) {
    const QString k = c[0].toString();
    if (k == "n") return c[2].toString();
    if (k == "b") return c[1].toBool() ? "TRUE" : "FALSE";
    return c[1].toString();
}

QString ourDate(const QVariant& v) {
    const QDateTime dt =
        v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
    return dt.time() == QTime(0, 0) ? dt.toString("yyyy-MM-dd") : dt.toString("yyyy-MM-dd HH:mm:ss");
}

// Every difference between our import of the sheet (first row as the header) and the independent reading.
QStringList differences(Connection& c, const QString& file, const IndependentSheet& sheet) {
    const QString where = QFileInfo(file).fileName() + " / " + sheet.name;
    Recordset rs;
    QString error;
    if (!rs.open("SELECT * FROM [" + sheet.name + "$]", c, &error)) return {where + ": " + error};
    const QVector<QJsonArray> data = sheet.rows.mid(1);
    QStringList out;
    const int width = sheet.rows.isEmpty() ? 1 : int(sheet.rows[0].size());
    if (rs.fields().size() != width)
        return {where + QStringLiteral(": %1 columns, expected %2").arg(rs.fields().size()).arg(width)};
    for (int col = 0; col < width; ++col)
        if (classOfType(rs.fields()[col].type) != expectedClass(data, col))
            out << where + QStringLiteral(": column %1 has type %2").arg(col + 1).arg(rs.fields()[col].type);
    int row = 0;
    for (; !rs.eof() && out.size() < 20; rs.moveNext(), ++row) {
        if (row >= data.size()) {
            out << where + ": more rows than " + QString::number(data.size());
            break;
        }
        for (int col = 0; col < width; ++col) {
            const QJsonValue want = col < data[row].size() ? data[row][col] : QJsonValue();
            const QVariant got = rs.fields()[col].value;
            const QString at = where + QStringLiteral(" row %1 column %2: ").arg(row + 2).arg(col + 1);
            if (!want.isArray()) {
                if (!got.isNull()) out << at + "expected empty, got " + got.toString();
                continue;
            }
            const QJsonArray w = want.toArray();
            if (got.isNull()) {
                out << at + "NULL, expected " + cellText(w);
                continue;
            }
            switch (classOfType(rs.fields()[col].type)) {
            case Class::Number:
                if (got.toDouble() != w[1].toDouble())
                    out << at + got.toString() + ", expected " + cellText(w);
                break;
            case Class::Date:
                if (ourDate(got) != w[1].toString())
                    out << at + ourDate(got) + ", expected " + w[1].toString();
                break;
            case Class::Boolean:
                if (got.toBool() != w[1].toBool()) out << at + got.toString() + ", expected " + cellText(w);
                break;
            case Class::Text:
                if (got.toString() != cellText(w))
                    out << at + '"' + got.toString() + "\", expected " + cellText(w);
                break;
            }
        }
    }
    if (row < data.size() && out.isEmpty())
        out << where + QStringLiteral(": %1 rows, expected %2").arg(row).arg(data.size());
    return out;
}

// Every sheet of every workbook against the independent reader.
void expectSameAsIndependentReader(const QStringList& files) {
    for (const QString& f : files) {
        QString error;
        const auto sheets = readIndependently(f, &error);
        ASSERT_TRUE(sheets) << f.toStdString() << ": " << error.toStdString();
        clearImportCache();
        Connection c;
        ASSERT_TRUE(c.open(workbookConnection(f), 10, &error)) << error.toStdString();
        for (const auto& sheet : *sheets)
            for (const QString& d : differences(c, f, sheet))
                ADD_FAILURE() << d.toStdString();
    }
}

class WorkbookValues : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveIndependentReaders()) BD_SKIP_MISSING() << "python3 with xlrd and openpyxl is missing";
    }
};

TEST_F(WorkbookValues, RealFilesReadAsAnIndependentReaderReadsThem) {
    QStringList files;
    for (const char* name : {"clippy", "datasets", "deaths", "geometry", "type-me"})
        for (const char* suffix : {".xls", ".xlsx"})
            if (QFileInfo::exists(realFile(QString(name) + suffix)))
                files << realFile(QString(name) + suffix);
    if (files.isEmpty()) BD_SKIP_MISSING() << "no real files beside the project";
    expectSameAsIndependentReader(files);
}

// The kinds of cell that spreadsheet programs write, as LibreOffice saves them in both formats.
TEST_F(WorkbookValues, LibreOfficeWorkbooksReadAsAnIndependentReaderReadsThem) {
    if (soffice().isEmpty()) BD_SKIP_MISSING() << "LibreOffice is missing";
    QVector<QVector<OdfCell>> rows = {{odfText("Id"), odfText("Twice"), odfText("Label"), odfText("Big"),
                                       odfText("Day"), odfText("Clock"), odfText("Flag"), odfText("Mixed"),
                                       odfText("Error")}};
    for (int i = 1; i <= 40; ++i) {
        const QString r = QString::number(i + 1);
        rows.append(
            {odfNumber(i), odfFormula("[.A" + r + "]*2", "float", QString::number(i * 2)),
             odfFormula("\"n\"&[.A" + r + "]", "string", "n" + QString::number(i)),
             odfFormula("[.A" + r + "]>20", "boolean", i > 20 ? "true" : "false"),
             odfDate(QDate(2024, 2, 28).addDays(i).toString(Qt::ISODate)),
             odfTime(QStringLiteral("PT%1H%2M%3S").arg(i % 24).arg(i % 60, 2, 10, QChar('0')).arg(i % 7)),
             odfBoolean(i % 3 == 0), i % 2 ? odfNumber(0.35648749393679063 * i) : odfText("n/a"),
             odfFormula("1/([.A" + r + "]-" + QString::number(i) + ")", "float", "0")});
    }
    // LibreOffice saves a division by zero as an error value.
    QTemporaryDir dir;
    const QString book = dir.filePath("kinds.fods"), book1904 = dir.filePath("kinds1904.fods");
    const OdfSheet formatted{"Formatted", {{odfText("X")}, {odfNumber(1)}, {odfNumber(2)}}, 1000};
    const OdfSheet empty{"Empty", {}, 0};
    ASSERT_TRUE(bd::test::writeFile(book, flatSpreadsheet({{"Kinds", rows, 0}, formatted, empty})));
    ASSERT_TRUE(bd::test::writeFile(book1904, flatSpreadsheet({{"Kinds", rows, 0}}, true)));
    QString error;
    QStringList files = convertWithLibreOffice({book, book1904}, "xls", dir.path(), &error);
    files += convertWithLibreOffice({book, book1904}, "xlsx", dir.path(), &error);
    ASSERT_EQ(files.size(), 4) << error.toStdString();
    expectSameAsIndependentReader(files);

    // Times of day and truth values come out alike from both formats.
    QStringList tables[2];
    for (int k = 0; k < 2; ++k) {
        clearImportCache();
        Connection c;
        ASSERT_TRUE(c.open(workbookConnection(files[k * 2]), 10, &error)) << error.toStdString();
        Recordset rs;
        ASSERT_TRUE(rs.open("SELECT Clock, Flag FROM [Kinds$]", c, &error)) << error.toStdString();
        for (; !rs.eof(); rs.moveNext())
            tables[k] << rs.value(0).toDateTime().toString(Qt::ISODate) + ' ' + rs.value(1).typeName() + ' ' +
                             rs.value(1).toString();
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0].value(0), "1899-12-30T01:01:01 bool false");
}

// Numbers among texts, written at full precision by openpyxl: their text reads back as the same number.
TEST_F(WorkbookValues, NumbersInTextColumnsKeepEveryDigit) {
    QTemporaryDir dir;
    const QString file = dir.filePath("mixed.xlsx");
    QProcess p;
    p.start(debianPython(),
            {"-c",
             "import openpyxl, sys\n"
             "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Mixed'\n"
             "for r in [['Value'], [0.35648749393679063], ['n/a'], [1e-7], [2.5e20], [123456789012345678]]:\n"
             "    ws.append(r)\n"
             "wb.save(sys.argv[1])\n",
             file});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    expectSameAsIndependentReader({file});
}

TEST_F(WorkbookValues, ASheetTooWideForATableIsLeftOutWithItsNameAndTheOthersImport) {
    if (soffice().isEmpty()) BD_SKIP_MISSING() << "LibreOffice is missing";
    QTemporaryDir dir;
    QVector<OdfCell> wide;
    for (int i = 0; i < 2500; ++i)
        wide << odfNumber(i);
    const QString book = dir.filePath("wide.fods");
    ASSERT_TRUE(bd::test::writeFile(
        book, flatSpreadsheet({{"Wide", {wide, wide}, 0}, {"Narrow", {{odfText("A")}, {odfNumber(7)}}, 0}})));
    QString error;
    const QStringList files = convertWithLibreOffice({book}, "xlsx", dir.path(), &error);
    ASSERT_EQ(files.size(), 1) << error.toStdString();
    clearImportCache();
    Connection c;
    ASSERT_TRUE(c.open(workbookConnection(files[0]), 10, &error)) << error.toStdString();
    Recordset rs;
    ASSERT_TRUE(rs.open("SELECT A FROM [Narrow$]", c, &error)) << error.toStdString();
    EXPECT_EQ(rs.value(0).toInt(), 7);
    EXPECT_FALSE(rs.open("SELECT * FROM [Wide$]", c, &error));
    EXPECT_TRUE(error.contains("\"Wide\"") && error.contains("wide.xlsx") && error.contains("2500 columns"))
        << error.toStdString();
}

} // namespace
