#pragma once
// Which number formats of a workbook (.xlsx and .xls alike) show a date or a time: their cells hold
// date numbers.
#include <QString>

namespace bd::db::import {

// A format code such as "dd/mm/yyyy" or "h:mm AM/PM"; quoted texts, escapes and [..] parts aside.
bool isDateFormatCode(QString code);
// The built-in formats, by number, that show a date or a time.
bool isBuiltinDateFormat(int id);

// A date number of the workbook's date system as an OLE date. A time of day alone (below 1) is the same
// in both systems and stays on day 0.
double fromDateSystem(double v, bool date1904);

} // namespace bd::db::import
