#pragma once
// Workbooks and text files made by other programs at test time, and what an independent reader reads in
// them: LibreOffice (soffice) saves a flat spreadsheet written here as .xls, .xlsx or text; xlrd and
// openpyxl (tools/read_workbook.py) read workbooks back.
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace bd::dbtest {

// A flat spreadsheet document (.fods): sheets of rows of cells written as ODF XML.
struct OdfCell {
    QString xml; // the <table:table-cell> element, or "" for an empty cell
};

inline QString odfEscape(QString s) {
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
}
inline OdfCell odfText(const QString& t) {
    return {"<table:table-cell office:value-type=\"string\"><text:p>" + odfEscape(t) +
            "</text:p></table:table-cell>"};
}
inline OdfCell odfNumber(double v) {
    return {QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"/>")
                .arg(v, 0, 'g', 17)};
}
// A formula with the result it was last computed to: kind "float", "string" or "boolean".
inline OdfCell odfFormula(const QString& formula, const QString& kind, const QString& result) {
    const QString head =
        "<table:table-cell table:formula=\"of:" + odfEscape(formula) + "\" office:value-type=\"" + kind + '"';
    if (kind == "string") return {head + "><text:p>" + odfEscape(result) + "</text:p></table:table-cell>"};
    if (kind == "boolean")
        return {head + " office:boolean-value=\"" + result + "\" table:style-name=\"ceBool\"/>"};
    return {head + " office:value=\"" + result + "\"/>"};
}
inline OdfCell odfDate(const QString& isoDate) {
    return {"<table:table-cell table:style-name=\"ceDate\" office:value-type=\"date\" office:date-value=\"" +
            isoDate + "\"/>"};
}
// A time of day alone, "PT11H14M00S".
inline OdfCell odfTime(const QString& duration) {
    return {"<table:table-cell table:style-name=\"ceTime\" office:value-type=\"time\" office:time-value=\"" +
            duration + "\"/>"};
}
inline OdfCell odfBoolean(bool v) {
    return {QStringLiteral("<table:table-cell table:style-name=\"ceBool\" office:value-type=\"boolean\" "
                           "office:boolean-value=\"%1\"/>")
                .arg(v ? "true" : "false")};
}

struct OdfSheet {
    QString name;
    QVector<QVector<OdfCell>> rows;
    int formattedEmptyRows = 0; // rows after the data with a formatted, empty cell
};

inline QByteArray flatSpreadsheet(const QVector<OdfSheet>& sheets, bool date1904 = false) {
    QString x = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="NDate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <number:time-style style:name="NTime"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:boolean-style style:name="NBool"><number:boolean/></number:boolean-style>
 <style:style style:name="ceDate" style:family="table-cell" style:data-style-name="NDate"/>
 <style:style style:name="ceTime" style:family="table-cell" style:data-style-name="NTime"/>
 <style:style style:name="ceBool" style:family="table-cell" style:data-style-name="NBool"/>
 <style:style style:name="ceFill" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffff00"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
)";
    if (date1904)
        x +=
            R"(<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>)";
    for (const OdfSheet& s : sheets) {
        x += "<table:table table:name=\"" + odfEscape(s.name) + "\">";
        for (const auto& row : s.rows) {
            x += "<table:table-row>";
            for (const OdfCell& c : row)
                x += c.xml.isEmpty() ? QStringLiteral("<table:table-cell/>") : c.xml;
            x += "</table:table-row>";
        }
        if (s.formattedEmptyRows > 0)
            x += QStringLiteral("<table:table-row table:number-rows-repeated=\"%1\"><table:table-cell "
                                "table:style-name=\"ceFill\"/></table:table-row>")
                     .arg(s.formattedEmptyRows);
        x += "</table:table>";
    }
    x += "</office:spreadsheet></office:body></office:document>\n";
    return x.toUtf8();
}

// Whether a test may start another program: ThreadSanitizer loses track of condition variables once
// the process has started one (it then reports races on reads guarded by a mutex).
inline bool programsMayRun() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

// LibreOffice, with a profile of its own in dir; "" when it is not installed or may not be started.
inline QString soffice() {
    return programsMayRun() ? QStandardPaths::findExecutable("soffice") : QString();
}

// Saves each source file in dir as format ("xls", "xlsx", or a text filter such as
// "txt:Text - txt - csv (StarCalc):9,34,65535"); the paths of the files made, or an error text.
inline QStringList convertWithLibreOffice(const QStringList& sources, const QString& format,
                                          const QString& dir, QString* error) {
    QProcess p;
    p.start(soffice(), QStringList{"-env:UserInstallation=file://" + dir + "/lo-profile", "--headless",
                                   "--convert-to", format, "--outdir", dir} +
                           sources);
    constexpr int kConvertMs = 120000;
    if (!p.waitForFinished(kConvertMs) || p.exitCode() != 0) {
        *error = "soffice failed: " + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    const QString suffix = format.section(':', 0, 0);
    QStringList made;
    for (const QString& s : sources) {
        const QString out = dir + '/' + QFileInfo(s).completeBaseName() + '.' + suffix;
        if (!QFileInfo::exists(out)) {
            *error = "soffice made no " + out;
            return {};
        }
        made << out;
    }
    return made;
}

// ---- the independent reader ----

struct IndependentSheet {
    QString name;
    QVector<QJsonArray> rows; // each cell: null or [kind, value(, text)]
};

// Debian's python3, where xlrd and openpyxl are installed.
inline QString debianPython() {
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QString();
}

inline std::optional<QVector<IndependentSheet>> readIndependently(const QString& workbook, QString* error) {
    QProcess p;
    p.start(debianPython(), {bd::test::sourceDir() + "/tests/platform/db/tools/read_workbook.py", workbook});
    constexpr int kReadMs = 120000;
    if (!p.waitForFinished(kReadMs) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    QVector<IndependentSheet> out;
    for (const auto& s :
         QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("sheets").toArray()) {
        IndependentSheet sheet;
        sheet.name = s.toObject().value("name").toString();
        for (const auto& r : s.toObject().value("rows").toArray())
            sheet.rows << r.toArray();
        out << sheet;
    }
    return out;
}

// The independent readers are there: python3 with xlrd and openpyxl.
inline bool haveIndependentReaders() {
    if (!programsMayRun() || debianPython().isEmpty()) return false;
    QProcess p;
    p.start(debianPython(), {"-c", "import xlrd, openpyxl"});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace bd::dbtest
