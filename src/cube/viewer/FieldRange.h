#pragma once
// The range of a field's values in the data the pivot holds: where the number and date pickers open
// when a filter has no value yet.
#include <QDateTime>
#include <QString>
#include <optional>

namespace bd::db {
struct ColumnarResult;
}

namespace bd::FieldRange {

// The smallest and the largest value, dates as OLE numbers.
struct Span {
    double low = 0, high = 0;
};

// The span of the query's output column named field (compared without regard to case, an exact name
// first); nothing when the data lacks the column or holds no value in it. NULLs are left out; dates
// kept as text count when they are written in ISO form; truth values have no range.
std::optional<Span> Of(const bd::db::ColumnarResult* data, const QString& field);

// An OLE date number as a date and time; invalid outside the years 1 to 9999.
QDateTime AsDateTime(double ole);

// A value to a number of decimals, rounded outwards (down for a low end, up for a high one) so that a
// range keeps every value of the data; a last digit lost to binary fractions is no step.
double RoundOutwards(double value, int decimals, bool down);

} // namespace bd::FieldRange
