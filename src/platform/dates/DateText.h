#pragma once
// Dates written in the other common ways besides ISO: year first with "/" or "." ("2015/01/31",
// "2015.01.31"), a month name ("Jan 31 2015", "31 Jan 2015", "January 31, 2015", "31-Jan-2015"), and
// day and month in numbers ("31/01/2015", "01/31/2015"), each perhaps followed by a time of day
// ("hh:mm[:ss]", perhaps "AM"/"PM"). Day and month in numbers are ambiguous: they are read only in
// the order a locale gives. Plain C++, no Qt.
#include <cstddef>
#include <string_view>

namespace bd::dates {

enum class DayMonthOrder { Unknown, DayFirst, MonthFirst };

// The order of a locale's short date format ("dd/MM/yyyy", "M/d/yy"); Unknown when it has neither or
// starts with the year.
DayMonthOrder orderOfDateFormat(std::string_view format);

// Parses s (blanks around it allowed); false when it is no date in one of the forms above.
bool parseDateText(const char* s, size_t n, DayMonthOrder order, double& ole);

} // namespace bd::dates
