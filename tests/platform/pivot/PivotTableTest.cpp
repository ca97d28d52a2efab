// The pivot table as its callers use it: fields, results, SQLite binding, layout file, exports,
// printing and the events of the widget.
#include "platform/pivot/PivotTable.h"
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "platform/os/Machine.h"
#include "platform/pivot/NumberFormat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace bd::pivot;
using bd::db::ColumnarResult;
using bd::db::ColumnData;
using bd::db::ColumnKind;

namespace {

// region (text), product (text, with NULLs), year (int), amount (real, with NULLs), qty (int)
ColumnarResult sales() {
    ColumnarResult r;
    ColumnData region, product, year, amount, qty;
    region.name = "region", region.kind = ColumnKind::Text, region.dict = {"North", "South", "East"};
    product.name = "product", product.kind = ColumnKind::Text, product.dict = {"Tea", "Coffee <b>"};
    year.name = "year", year.kind = ColumnKind::Integer, year.adoType = 3;
    amount.name = "amount", amount.kind = ColumnKind::Real, amount.adoType = 5;
    qty.name = "qty", qty.kind = ColumnKind::Integer, qty.adoType = 3;
    for (int i = 0; i < 60; ++i) {
        region.codes.push_back(uint32_t(i % 3));
        product.codes.push_back(uint32_t(i % 2));
        product.nulls.push_back(i % 11 == 0);
        year.ints.push_back(2020 + i % 4);
        amount.reals.push_back(i * 1.25);
        amount.nulls.push_back(i % 7 == 0);
        qty.ints.push_back(1 + i % 5);
    }
    r.columns = {region, product, year, amount, qty};
    r.rowCount = 60;
    return r;
}

void standardLayout(PivotTable& t) {
    t.addField("region", "Region", 4)->setOrientation(RowArea);
    t.addField("year", "Year", 4)->setOrientation(ColumnArea);
    t.addField("product", "Product", 4);
    PivotField* a = t.addField("amount", "amount", 3);
    a->setCaption("Amount");
    a->setNumberFormat("#,##0.00");
    t.addField("qty", "qty", 3)->setAggregate(Agg::Max);
}

std::vector<QString> gridTexts(const PivotTable& t) {
    std::vector<QString> out;
    for (int r = 0; r < t.resultRows(); ++r)
        for (int l = 0; l < t.rowFields().count(); ++l)
            out.push_back(t.rowHeaderText(r, l));
    for (int c = 0; c < t.resultColumns(); ++c)
        for (int l = 0; l <= t.columnFields().count(); ++l)
            out.push_back(t.columnHeaderText(c, l));
    for (int r = 0; r < t.resultRows(); ++r)
        for (int c = 0; c < t.resultColumns(); ++c)
            out.push_back(t.cellText(r, c));
    return out;
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint find(const PivotTable& t, const std::function<bool(const PivotElement&)>& want) {
    const QSize s = t.viewport()->size();
    for (int y = 2; y < s.height(); y += 3)
        for (int x = 2; x < s.width(); x += 3)
            if (want(t.elementAt({x, y}))) return {x, y};
    return {-1, -1};
}

} // namespace

TEST(PivotTable, FieldCollectionsAreZeroBasedAndVisitEachFieldOnce) {
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    EXPECT_EQ(t.fields().count(), 5);
    EXPECT_EQ(t.rowFields().count(), 1);
    EXPECT_EQ(t.columnFields().count(), 1);
    EXPECT_EQ(t.pageFields().count(), 1);
    EXPECT_EQ(t.dataFields().count(), 2);
    QStringList seen;
    for (int i = 0; i < t.fields().count(); ++i)
        seen << t.fields().item(i)->name();
    EXPECT_EQ(seen, (QStringList{"region", "year", "product", "amount", "qty"}));
    EXPECT_EQ(t.fields().item(5), nullptr);
    EXPECT_EQ(t.fields().item(-1), nullptr);
    EXPECT_EQ(t.fields().item("AMOUNT")->caption(), "Amount");
    EXPECT_EQ(t.fields().item("nope"), nullptr);
    EXPECT_EQ(t.dataFields().item(1)->name(), "qty");
    // a position beyond the end means last; position 0 first
    t.dataFields().item("qty")->setPosition(0);
    EXPECT_EQ(t.dataFields().item(0)->name(), "qty");
    t.dataFields().item("qty")->setPosition(99);
    EXPECT_EQ(t.dataFields().item(1)->name(), "qty");
    // a column can be a dimension and a data field at once; the same kind again is the same field
    PivotField* qtyDim = t.addField("qty", "qty", 4);
    EXPECT_NE(qtyDim, t.dataFields().item("qty"));
    EXPECT_EQ(t.addField("QTY", "qty", 3), t.dataFields().item("qty"));
    EXPECT_EQ(t.pageFields().count(), 2);
    EXPECT_TRUE(t.removeField("qty"));
    EXPECT_EQ(t.dataFields().count(), 1);
    EXPECT_TRUE(t.removeField("Product"));
    EXPECT_FALSE(t.removeField("Product"));
    EXPECT_EQ(t.pageFields().count(), 0);
    t.removeAllFields();
    EXPECT_EQ(t.fields().count(), 0);
    EXPECT_EQ(t.resultRows(), 0);
}

TEST(PivotTable, ResultGridHeadersTotalsAndDataFields) {
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    ASSERT_TRUE(t.recalculate()) << t.lastError().toStdString();
    // rows: East, North, South (collation), Grand Total; columns: 4 years + total, times 2 data fields
    ASSERT_EQ(t.resultRows(), 4);
    ASSERT_EQ(t.resultColumns(), 10);
    EXPECT_EQ(t.rowHeaderText(0, 0), "East");
    EXPECT_EQ(t.rowHeaderText(3, 0), "Grand Total");
    EXPECT_TRUE(t.isTotalRow(3));
    EXPECT_FALSE(t.isTotalRow(0));
    EXPECT_EQ(t.columnHeaderText(0, 0), "2020");
    EXPECT_EQ(t.columnHeaderText(0, 1), "Amount");
    EXPECT_EQ(t.columnHeaderText(1, 1), "qty");
    EXPECT_EQ(t.columnHeaderText(8, 0), "Grand Total");
    EXPECT_TRUE(t.isTotalColumn(9));
    EXPECT_EQ(t.dataFieldAt(0, 1)->name(), "qty");
    EXPECT_EQ(t.dataFieldIndex(2), 0);
    // Grand total of amount: every non-null amount
    double sum = 0;
    for (int i = 0; i < 60; ++i)
        if (i % 7) sum += i * 1.25;
    EXPECT_DOUBLE_EQ(t.cellValue(3, 8).toDouble(), sum);
    EXPECT_EQ(t.cellValue(3, 9).toDouble(), 5);
    // label order descending, then sort by the data field qty's Max ascending
    PivotField* region = t.rowFields().item(0);
    region->setLabelOrder(1);
    EXPECT_EQ(t.rowHeaderText(0, 0), "South");
    region->setSortByDataMode(1);
    region->setSortByDataField(0);
    QStringList byAmount;
    for (int r = 0; r < 3; ++r)
        byAmount << t.rowHeaderText(r, 0);
    std::vector<double> v;
    for (int r = 0; r < 3; ++r)
        v.push_back(t.cellValue(r, 8).toDouble());
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    // a page selection narrows every cell
    t.pageFields().item(0)->setMemberVisible("Tea", false);
    EXPECT_LT(t.cellValue(t.resultRows() - 1, 8).toDouble(), sum);
    EXPECT_EQ(t.pageFields().item(0)->members(), (QStringList{"Coffee <b>", "Tea", "(blank)"}));
}

TEST(PivotTable, CalculatedFieldsCountFieldAndFormulaErrors) {
    PivotTable t;
    t.setData(sales());
    t.addField("region", "Region", 1);
    t.addField("amount", "amount", 3);
    t.addField("1", "Count", 3);
    PivotField* calc = t.addField("Per_record", "Per record", 3);
    calc->setFormula("amount / [Count]");
    PivotField* zero = t.addField("Zero", "Zero", 3);
    zero->setFormula("amount / (Count - Count)");
    ASSERT_TRUE(t.recalculate()) << t.lastError().toStdString();
    for (int r = 0; r < t.resultRows(); ++r) {
        EXPECT_DOUBLE_EQ(t.cellValue(r, 2).toDouble(),
                         t.cellValue(r, 0).toDouble() / t.cellValue(r, 1).toDouble());
        EXPECT_FALSE(t.cellValue(r, 3).isValid()); // division by zero: empty
    }
    EXPECT_EQ(t.cellValue(t.resultRows() - 1, 1).toInt(), 60); // "1" counts records, the total row too
    calc->setFormula("amount / (Count");
    EXPECT_FALSE(t.recalculate());
    EXPECT_TRUE(t.lastError().contains("Per record")) << t.lastError().toStdString();
    EXPECT_FALSE(t.cellValue(0, 2).isValid());
    EXPECT_TRUE(t.cellValue(0, 0).isValid()); // the other fields still show
    calc->setFormula("amount * unknownField");
    EXPECT_FALSE(t.recalculate());
}

// Formulas that cannot be computed say why, by the field's caption; the others still show. The
// problems are raised once per new set, whatever re-pivots.
TEST(PivotTable, CyclesAndMissingFieldsOfFormulasAreNamed) {
    PivotTable t;
    t.setData(sales());
    t.addField("region", "Region", 4)->setOrientation(RowArea);
    t.addField("qty", "QTY", 3);
    PivotField* cyc1 = t.addField("CYC1", "CYC1", 3);
    cyc1->setFormula("CYC2 + 1");
    t.addField("CYC2", "CYC2", 3)->setFormula("[CYC1] + 1");
    t.addField("SELF", "Self", 3)->setFormula("SELF * 2");
    t.addField("USER", "User", 3)->setFormula("CYC1 + QTY");
    t.addField("DOUBLE", "Double", 3)->setFormula("QTY * 2");
    QSignalSpy found(&t, &PivotTable::problemsFound);
    EXPECT_FALSE(t.recalculate());
    EXPECT_EQ(t.lastError(), "Calculated field 'CYC1': its formula leads back to itself through CYC2.\n"
                             "Calculated field 'CYC2': its formula leads back to itself through CYC1.\n"
                             "Calculated field 'Self': its formula uses the field itself.\n"
                             "Calculated field 'User': it uses CYC1, which cannot be computed.");
    EXPECT_EQ(found.count(), 1);
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(t.cellValue(0, c).isValid()) << c;
    EXPECT_EQ(t.cellValue(0, 5).toDouble(), 2 * t.cellValue(0, 0).toDouble());

    // The same problems again: not raised again until they change.
    t.recalculate();
    EXPECT_EQ(found.count(), 2);
    t.setProblemsReported();
    t.fields().item("Region")->setLabelOrder(1);
    t.recalculate();
    EXPECT_EQ(found.count(), 2);

    // QTY leaves the data area: the fields over it name it.
    t.removeField("CYC1");
    t.removeField("CYC2");
    t.removeField("SELF");
    t.removeField("qty");
    EXPECT_FALSE(t.recalculate());
    EXPECT_EQ(t.lastError(), "Calculated field 'User': Unknown field 'CYC1' in the formula.\n"
                             "Calculated field 'Double': Unknown field 'QTY' in the formula.");
    EXPECT_EQ(found.count(), 3);
    // Sound again, then broken again: told again.
    t.removeField("USER");
    t.fields().item("DOUBLE")->setFormula("2 * 2");
    EXPECT_TRUE(t.recalculate());
    t.fields().item("DOUBLE")->setFormula("QTY * 2");
    t.recalculate();
    EXPECT_EQ(found.count(), 4);
}

// Numbers in formulas take the locale's decimal comma where it has one; elsewhere "0,5" is no number.
TEST(PivotTable, FormulaNumbersFollowTheDecimalSeparator) {
    PivotTable t;
    t.setData(sales());
    t.addField("qty", "qty", 3);
    PivotField* half = t.addField("HALF", "Half", 3);
    half->setFormula("qty * 0,5");
    for (const char* sep : {",", "."}) {
        bd::test::ScopedDecimalSeparator separator{QString(sep)};
        const bool ok = t.recalculate();
        EXPECT_EQ(ok, *sep == ',') << t.lastError().toStdString();
        if (ok) {
            EXPECT_EQ(t.cellValue(0, 1).toDouble(), t.cellValue(0, 0).toDouble() / 2);
        }
    }
}

TEST(PivotTable, SumsMatchSqliteGroupBy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sales.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE sales(region TEXT, year INTEGER, amount REAL)"));
        db.transaction();
        q.prepare("INSERT INTO sales VALUES (?, ?, ?)");
        for (int i = 0; i < 500; ++i) {
            q.addBindValue(QStringLiteral("R%1").arg(i % 6));
            q.addBindValue(2015 + i % 5);
            q.addBindValue(i % 13 == 5 ? QVariant() : QVariant((i * 37 % 1000) / 10.0));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.commit();
    }
    PivotTable t;
    t.setConnectionType(5);
    t.setConnectionString("Provider=SQLite;Data Source=" + path);
    t.setRecordSource("SELECT region, year, amount FROM sales");
    t.addField("region", "region", 4)->setOrientation(RowArea);
    t.addField("year", "year", 4)->setOrientation(ColumnArea);
    t.addField("amount", "amount", 3);
    ASSERT_TRUE(t.setAfterSql(true)) << t.lastError().toStdString();
    std::map<std::pair<QString, QString>, double> want;
    {
        QSqlDatabase db = QSqlDatabase::database("fixture");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT region, year, SUM(amount) FROM sales GROUP BY region, year"));
        while (q.next())
            want[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
        ASSERT_TRUE(q.exec("SELECT region, SUM(amount) FROM sales GROUP BY region"));
        while (q.next())
            want[{q.value(0).toString(), "Grand Total"}] = q.value(1).toDouble();
        ASSERT_TRUE(q.exec("SELECT year, SUM(amount) FROM sales GROUP BY year"));
        while (q.next())
            want[{"Grand Total", q.value(0).toString()}] = q.value(1).toDouble();
    }
    QSqlDatabase::removeDatabase("fixture");
    size_t checked = 0;
    for (int r = 0; r < t.resultRows(); ++r)
        for (int c = 0; c < t.resultColumns(); ++c) {
            auto it = want.find({t.rowHeaderText(r, 0), t.columnHeaderText(c, 0)});
            if (it == want.end()) continue;
            EXPECT_NEAR(t.cellValue(r, c).toDouble(), it->second, 1e-9);
            ++checked;
        }
    EXPECT_EQ(checked, want.size());
    // a failing query keeps the previous result and reports the error
    t.setRecordSource("SELECT nothing FROM nowhere");
    EXPECT_FALSE(t.setAfterSql(true));
    EXPECT_FALSE(t.lastError().isEmpty());
    EXPECT_EQ(t.resultRows(), 7);
}

TEST(PivotTable, LayoutWithDataReloadsWithoutDatabase) {
    QTemporaryDir dir;
    const QString path = dir.filePath("temp.cub");
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    t.rowFields().item(0)->setLabelOrder(1);
    t.pageFields().item(0)->setMemberVisible("Tea", false);
    t.dataFields().item(0)->setSortByDataMode(0);
    t.setPrintHeader("Header");
    ASSERT_TRUE(t.saveLayout(path, 3));
    PivotTable u;
    QString err;
    ASSERT_TRUE(u.loadLayout(path, &err)) << err.toStdString();
    EXPECT_EQ(gridTexts(u), gridTexts(t));
    EXPECT_EQ(u.dataFields().item(0)->numberFormat(), "#,##0.00");
    EXPECT_EQ(u.printHeader(), "Header");
    EXPECT_EQ(u.fields().item(3)->name(), "amount");
    // layout only: the fields come back, the data does not
    ASSERT_TRUE(t.saveLayout(path, 2));
    PivotTable v;
    ASSERT_TRUE(v.loadLayout(path));
    EXPECT_EQ(v.fields().count(), 5);
    EXPECT_EQ(v.resultRows(), 0);
}

TEST(PivotTable, DamagedLayoutFilesChangeNothing) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.cub");
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    ASSERT_TRUE(t.saveLayout(good, 3));
    const QByteArray bytes = bd::test::readFile(good);
    QByteArray wrongCode = bytes;
    // a text code pointing past its dictionary
    const QByteArray oneCode = QByteArray::fromRawData("\x07\x00\x00\x00", 4).toBase64();
    QByteArray badCount = bytes;
    badCount.replace("\"rowCount\":60", "\"rowCount\":61");
    QByteArray future = bytes;
    future.replace("\"version\":1", "\"version\":99");
    QByteArray badAgg = bytes;
    badAgg.replace("\"aggregate\":3", "\"aggregate\":12");
    const std::vector<QByteArray> cases = {bytes.left(bytes.size() / 2),
                                           "",
                                           "[1,2]",
                                           "{\"format\":\"something else\",\"version\":1}",
                                           badCount,
                                           future,
                                           badAgg};
    const auto before = gridTexts(t);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString p = dir.filePath(QStringLiteral("bad%1.cub").arg(i));
        ASSERT_TRUE(bd::test::writeFile(p, cases[i]));
        QString err;
        EXPECT_FALSE(t.loadLayout(p, &err)) << i;
        EXPECT_FALSE(err.isEmpty()) << i;
        EXPECT_EQ(gridTexts(t), before) << i;
        EXPECT_EQ(t.fields().count(), 5) << i;
    }
    EXPECT_FALSE(t.loadLayout(dir.filePath("missing.cub")));
    // A device or a FIFO named as a layout is refused at once, not read for ever.
    const QString fifo = dir.filePath("layout.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& p : {fifo, QString("/dev/zero")}) {
        QString err;
        EXPECT_FALSE(t.loadLayout(p, &err));
        EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
    }
    EXPECT_EQ(t.fields().count(), 5);
}

// A number format longer than any real one is refused where the layout is read, naming its field;
// the longest a format may be is read as written.
TEST(PivotTable, ALayoutWithAFormatLongerThanAnyRealOneIsRefused) {
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    const QByteArray bytes = t.layoutJson(3);
    ASSERT_TRUE(bytes.contains("\"format\":\"#,##0.00\""));
    for (const qsizetype length :
         {bd::pivot::kMaxNumberFormatChars, bd::pivot::kMaxNumberFormatChars + 1, qsizetype(200000)}) {
        SCOPED_TRACE(length);
        const QByteArray format = "0." + QByteArray(length - 2, '0');
        QByteArray layout = bytes;
        layout.replace("\"format\":\"#,##0.00\"", "\"format\":\"" + format + "\"");
        PivotTable back;
        QString why;
        const bool read = back.loadLayoutJson(layout, nullptr, &why);
        if (length <= bd::pivot::kMaxNumberFormatChars) {
            ASSERT_TRUE(read) << why.toStdString();
            EXPECT_EQ(back.fields().item("amount")->numberFormat(), QString::fromLatin1(format));
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(why.toStdString(),
                      "the number format of the field \"amount\" is longer than 255 characters.");
            EXPECT_EQ(back.fields().count(), 0);
        }
    }
}

// The reading side of the HTML post-processing: what it expects of the export's lines.
TEST(PivotTable, HtmlExportHasThePostProcessingLineLayout) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.html");
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    t.fields().item("product")->setOrientation(RowArea);
    ASSERT_TRUE(t.exportHtml(path, true, true, true, true));
    const QByteArray raw = bd::test::readFile(path);
    ASSERT_TRUE(raw.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(raw).split("\r\n");
    ASSERT_TRUE(lines.first().startsWith("<HTML>"));
    const int body = int(lines.indexOf(QRegularExpression("^</HEAD><BODY>.*")));
    const int table = int(lines.indexOf(QRegularExpression("^<TABLE.*")));
    const int style = int(lines.indexOf(QRegularExpression("^<STYLE type=.*")));
    ASSERT_GE(body, 1);
    ASSERT_GT(table, body);
    ASSERT_GT(style, table);
    QStringList kept;
    for (int i = style + 1; i < lines.size(); ++i)
        if (lines[i].startsWith(" td.data") && !lines[i].startsWith(" td.data ")) kept << lines[i];
    EXPECT_EQ(kept, (QStringList{
                        " td.data0 { font:normal normal normal 9.75pt normal Verdana; text-align:right; }",
                        " td.data1 { font:normal normal normal 9.75pt normal Verdana; text-align:right; }"}));
    for (int i = style + 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(" td.") || lines[i] == "</STYLE>" || lines[i] == "</BODY></HTML>" ||
                    lines[i].isEmpty())
            << lines[i].toStdString();
    // one element per line, and member texts are escaped
    EXPECT_TRUE(lines.contains("<TD class=\"header\">Coffee &lt;b&gt;</TD>"));
    for (int i = table; i < style; ++i)
        EXPECT_LE(lines[i].count("<TD"), 1) << lines[i].toStdString();
    // totals off: no total lines
    ASSERT_TRUE(t.exportHtml(path, false));
    EXPECT_FALSE(QString::fromUtf8(bd::test::readFile(path)).contains("Total"));
}

TEST(PivotTable, SpreadsheetExportReadsBackWithTheSameNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xls");
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    t.fields().item("product")->setOrientation(RowArea);
    ASSERT_TRUE(t.exportSpreadsheet(path, true, true, true, true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    std::vector<double> numbers;
    std::vector<QString> strings;
    bool number = false, sawPi = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isProcessingInstruction() &&
            x.processingInstructionTarget() == QLatin1String("mso-application"))
            sawPi = true;
        if (x.isStartElement() && x.name() == QLatin1String("Data")) {
            number = x.attributes().value("urn:schemas-microsoft-com:office:spreadsheet", "Type") ==
                     QLatin1String("Number");
            const QString text = x.readElementText();
            if (number)
                numbers.push_back(text.toDouble());
            else
                strings.push_back(text);
        }
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_TRUE(sawPi);
    std::vector<double> want;
    for (int r = 0; r < t.resultRows(); ++r)
        for (int c = 0; c < t.resultColumns(); ++c)
            if (t.cellValue(r, c).isValid()) want.push_back(t.cellValue(r, c).toDouble());
    EXPECT_EQ(numbers, want);
    EXPECT_NE(std::find(strings.begin(), strings.end(), "Grand Total"), strings.end());
    EXPECT_NE(std::find(strings.begin(), strings.end(), "Coffee <b>"),
              strings.end()); // escaped by the writer, read back intact
}

TEST(PivotTable, PrintsHeaderAndTableToPdf) {
    QTemporaryDir dir;
    PivotTable t;
    t.setData(sales());
    standardLayout(t);
    t.setPrintHeader("Sales by region");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    t.print(&printer);
    const QByteArray pdf = bd::test::readFile(dir.filePath("out.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 2000);
}

TEST(PivotTable, DraggingAHeaderRaisesLayoutChangedOnceAndRepivots) {
    PivotTable t;
    t.resize(900, 420);
    t.setData(sales());
    standardLayout(t);
    t.show();
    QApplication::processEvents();
    QSignalSpy changed(&t, &PivotTable::layoutChangedByUser);
    QSignalSpy hint(&t, &PivotTable::hintRemoval);
    const QPoint from = find(t, [](const PivotElement& e) {
        return e.kind == PivotElement::FieldHeader && e.field->name() == "product";
    });
    // drop on the right half of the region header: product becomes the inner row field
    QPoint to = find(t, [](const PivotElement& e) {
        return e.kind == PivotElement::FieldHeader && e.field->name() == "region";
    });
    ASSERT_GE(from.x(), 0);
    ASSERT_GE(to.x(), 0);
    while (t.elementAt(to + QPoint(3, 0)).field && t.elementAt(to + QPoint(3, 0)).field->name() == "region")
        to += QPoint(3, 0);
    QWidget* vp = t.viewport();
    sendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        sendMouse(vp, QEvent::MouseMove, from + (to - from) * i / 10, Qt::NoButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(hint.count(), 1);
    ASSERT_EQ(t.rowFields().count(), 2);
    EXPECT_EQ(t.rowFields().item(1)->name(), "product");
    EXPECT_EQ(t.rowHeaderText(0, 1), "Coffee <b>");
    EXPECT_EQ(t.rowHeaderText(1, 1), "Tea");
    EXPECT_EQ(t.rowHeaderText(3, 0), "East Total");
    // a click without moving does not change the layout
    const QPoint year = find(t, [](const PivotElement& e) {
        return e.kind == PivotElement::FieldHeader && e.field->name() == "year";
    });
    sendMouse(vp, QEvent::MouseButtonPress, year, Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, year, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 1);
}

TEST(PivotTable, MouseEventsReportElementsAndButtons) {
    PivotTable t;
    t.resize(900, 420);
    t.setData(sales());
    standardLayout(t);
    t.show();
    QApplication::processEvents();
    QSignalSpy pressed(&t, &PivotTable::mouseButtonPressed);
    QSignalSpy dbl(&t, &PivotTable::elementDoubleClicked);
    QWidget* vp = t.viewport();
    const QPoint member = find(t, [](const PivotElement& e) { return e.kind == PivotElement::RowMember; });
    sendMouse(vp, QEvent::MouseButtonPress, member, Qt::RightButton, Qt::RightButton);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].toInt(), 2);
    const auto e = pressed[0][1].value<PivotElement>();
    EXPECT_EQ(e.kind, 5);
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.field->name(), "region");
    const QPoint cell =
        find(t, [](const PivotElement& e) { return e.kind == PivotElement::Cell && e.column == 3; });
    QMouseEvent de(QEvent::MouseButtonDblClick, QPointF(cell), vp->mapToGlobal(QPointF(cell)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &de);
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl[0][0].value<PivotElement>().kind, PivotElement::Cell);
    const QPoint header = find(t, [](const PivotElement& e) {
        return e.kind == PivotElement::FieldHeader && e.field->name() == "year";
    });
    EXPECT_EQ(t.elementAt(header).kind, 3);
    sendMouse(vp, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.currentColumn(), 3);
    EXPECT_EQ(t.elementUnderPointer().column, 3);
}

TEST(PivotTable, CellFormatterSeesValuesAndColoursCells) {
    PivotTable t;
    t.resize(1000, 360);
    t.setData(sales());
    standardLayout(t);
    t.fields().item("product")->setOrientation(RowArea);
    int calls = 0, wrong = 0;
    t.setCellFormatter([&](CellFormat& c) {
        ++calls;
        if (c.value != t.cellValue(c.row, c.column) || c.dataField != t.dataFieldIndex(c.column)) ++wrong;
        if (c.dataField == 0 && c.value.isValid() && c.value.toDouble() > 50 && !c.total) {
            c.back = QColor(0xff, 0x80, 0x80);
            c.fore = Qt::blue;
        }
    });
    t.show();
    const QImage img = t.grab().toImage();
    EXPECT_GT(calls, 20);
    EXPECT_EQ(wrong, 0);
    img.save(QDir::tempPath() + "/pivot_grab.png");
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x)
            red = img.pixelColor(x, y) == QColor(0xff, 0x80, 0x80);
    EXPECT_TRUE(red);
}

TEST(PivotNumberFormat, MasksFollowTheLocale) {
    const QLocale en(QLocale::English, QLocale::UnitedStates), es(QLocale::Spanish, QLocale::Spain);
    struct Case {
        double v;
        const char* mask;
        const QLocale* loc;
        const char* want;
    };
    const Case cases[] = {{1234.567, "#,##0.00", &en, "1,234.57"},
                          {1234.567, "0,00", &es, "1234,57"},
                          {1234567.5, "#.##0,00", &es, "1.234.567,50"},
                          {-0.5, "0.0", &en, "-0.5"},
                          {0.256, "0%", &en, "26%"},
                          {1234.567, "0", &en, "1235"},
                          {2.5, "", &en, "2.5"},
                          {2.5, "", &es, "2,5"},
                          {7, "000", &en, "007"},
                          {1234567.5, "#,##0.00", &es, "1.234.567,50"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.v, c.mask, *c.loc), c.want) << c.mask;
    EXPECT_EQ(maskDecimals("0,00", es), 2);
    EXPECT_EQ(maskDecimals("", en), 2);
    EXPECT_EQ(maskDecimals("0", en), 0);
}

// The general number (an empty mask): the shortest text that reads back as the same double, at most 15
// significant digits; plain sums of two-decimal amounts are the doubles beside the one meant.
TEST(PivotNumberFormat, TheGeneralNumberIsTheShortestTextOfItsDouble) {
    const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
    struct Case {
        double v;
        const char* en;
        const char* de;
        const char* plain; // numberText
    };
    const Case cases[] = {
        {5756917.31, "5,756,917.31", "5.756.917,31", "5756917.31"},
        {5756917.310000009, "5,756,917.31000001", "5.756.917,31000001", "5756917.31000001"},
        {0.1 + 0.2, "0.3", "0,3", "0.3"},
        {7229.6, "7,229.6", "7.229,6", "7229.6"},
        {-1234.5, "-1,234.5", "-1.234,5", "-1234.5"},
        {-0.0, "0", "0", "0"},
        {100, "100", "100", "100"},
        {1e14, "100,000,000,000,000", "100.000.000.000.000", "100000000000000"},
        {123456789012345.0, "123,456,789,012,345", "123.456.789.012.345", "123456789012345"},
        {1234567890123456.0, "1.23456789012346e+15", "1,23456789012346e+15", "1.23456789012346e+15"},
        {1e20, "1e+20", "1e+20", "1e+20"},
        {0.0001, "0.0001", "0,0001", "0.0001"},
        {0.00001234, "1.234e-05", "1,234e-05", "1.234e-05"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667", "0.666666666666667"},
        {5e-324, "5e-324", "5e-324", "5e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.v, "", en), c.en);
        EXPECT_EQ(formatNumber(c.v, "", de), c.de);
        EXPECT_EQ(numberText(c.v), c.plain);
    }
    // Every double has a text of its own with 17 digits at most.
    for (const double v : {0.1 + 0.2, 5756917.310000009, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308})
        EXPECT_EQ(numberText(v, 17).toDouble(), v) << numberText(v, 17).toStdString();
    EXPECT_EQ(numberText(0.1 + 0.2, 17), "0.30000000000000004");
    EXPECT_EQ(formatNumber(std::nan(""), "", en), "");
    EXPECT_EQ(numberText(INFINITY), "");
}

// The example's amounts by region and in total, as the general number shows them: the totals are
// python's exact decimal sums of the column.
TEST(PivotTable, TheExampleAmountsAddUpToTheirDecimalTotals) {
    const QString file = bd::test::sourceDir() + "/resources/Example.sqlite";
    PivotTable t;
    t.setConnectionString("Provider=SQLite;Data Source=" + file);
    t.setRecordSource("SELECT Region, Amount FROM Sales");
    t.addField("Region", "Region", PageArea)->setOrientation(RowArea);
    t.addField("Amount", "Amount", DataArea);
    ASSERT_TRUE(t.setAfterSql(true)) << t.lastError().toStdString();
    const std::map<QString, QString> want = {{"Central", "1,316,964.27"}, {"East", "1,061,017.32"},
                                             {"North", "1,193,959.68"},   {"South", "1,058,216.31"},
                                             {"West", "1,126,759.73"},    {"Grand Total", "5,756,917.31"}};
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    ASSERT_EQ(t.resultRows(), int(want.size()));
    for (int r = 0; r < t.resultRows(); ++r)
        EXPECT_EQ(formatNumber(t.cellValue(r, 0).toDouble(), "", en), want.at(t.rowHeaderText(r, 0)))
            << t.rowHeaderText(r, 0).toStdString();
}

TEST(PivotTable, LargeResultScrollsToItsLastRow) {
    ColumnarResult r;
    ColumnData id, v;
    id.name = "id", id.kind = ColumnKind::Integer;
    v.name = "v", v.kind = ColumnKind::Real;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        id.ints.push_back(i);
        v.reals.push_back(i * 0.5);
    }
    r.columns = {id, v};
    r.rowCount = n;
    PivotTable t;
    t.resize(600, 400);
    t.setData(std::move(r));
    t.addField("id", "id", RowArea);
    t.addField("v", "v", DataArea);
    t.show();
    ASSERT_EQ(t.resultRows(), n + 1);
    t.verticalScrollBar()->setValue(t.verticalScrollBar()->maximum());
    const QImage img = t.grab().toImage();
    EXPECT_FALSE(img.isNull());
    // the grand total row is on screen
    EXPECT_GE(find(t, [&](const PivotElement& e) { return e.kind == PivotElement::Cell && e.row == n; }).x(),
              0);
    EXPECT_EQ(t.rowHeaderText(n - 1, 0), "199999");
}
