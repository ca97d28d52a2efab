#pragma once
// Which number formats of a workbook (.xlsx and .xls alike) show a date or a time of day: their cells
// hold date numbers.
#include <QString>

namespace bd::db::import {

enum class DateFormat { None, Date, TimeOfDay };

// A format code such as "dd/mm/yyyy" or "h:mm AM/PM"; quoted texts, escapes and [..] parts aside.
DateFormat dateFormatOfCode(QString code);
// The built-in formats, by number.
DateFormat dateFormatOfBuiltin(int id);

// A number of a cell shown in the format, from the workbook's date system to an OLE date. A time of day
// is the same in both systems and stays on day 0.
double fromDateSystem(double v, DateFormat format, bool date1904);

} // namespace bd::db::import
