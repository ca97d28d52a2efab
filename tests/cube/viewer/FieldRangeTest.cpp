// The range of a field in the pivot's data, where the number and date pickers open without a value.
#include "cube/viewer/FieldRange.h"
#include "platform/dates/OleDate.h"
#include "platform/db/ColumnarResult.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using bd::db::ColumnData;
using bd::db::ColumnKind;

namespace {

bd::db::ColumnarResult sample() {
    bd::db::ColumnarResult r;
    r.rowCount = 4;
    ColumnData qty;
    qty.name = "Quantity", qty.kind = ColumnKind::Integer;
    qty.ints = {7, -3, 12, 900};
    qty.nulls = {0, 0, 0, 1}; // the NULL row's value is no value
    ColumnData amount;
    amount.name = "Amount", amount.kind = ColumnKind::Real;
    amount.reals = {22.5, std::numeric_limits<double>::quiet_NaN(), 11866.8,
                    std::numeric_limits<double>::infinity()};
    ColumnData lower;
    lower.name = "amount", lower.kind = ColumnKind::Real; // another column whose name differs in case only
    lower.reals = {1, 2, 3, 4};
    ColumnData day;
    day.name = "SaleDate", day.kind = ColumnKind::DateTime;
    day.reals = {bd::dates::civilToOle(2025, 12, 31, 18, 45), bd::dates::civilToOle(2024, 1, 1),
                 bd::dates::civilToOle(2024, 6, 1), bd::dates::civilToOle(2024, 2, 29)};
    ColumnData written;
    written.name = "Written", written.kind = ColumnKind::Text;
    written.dict = {"2024-03-05", "not a date", "2023-12-31 23:59:59", ""};
    written.codes = {0, 1, 2, 3};
    ColumnData flag;
    flag.name = "Paid", flag.kind = ColumnKind::Boolean;
    flag.ints = {0, 1, 1, 0};
    ColumnData empty;
    empty.name = "Nothing", empty.kind = ColumnKind::Real;
    empty.reals = {0, 0, 0, 0};
    empty.nulls = {1, 1, 1, 1};
    for (ColumnData* c : {&qty, &amount, &lower, &day, &written, &flag, &empty})
        r.columns.push_back(*c);
    return r;
}

} // namespace

TEST(FieldRange, TheSpanOfAFieldInTheData) {
    const bd::db::ColumnarResult data = sample();
    const struct {
        const char* field;
        bool found;
        double low, high;
    } cases[] = {
        {"Quantity", true, -3, 12},
        {"QUANTITY", true, -3, 12},      // without regard to case
        {"Amount", true, 22.5, 11866.8}, // the exact name first; NaN and infinity are no values
        {"amount", true, 1, 4},
        {"SaleDate", true, bd::dates::civilToOle(2024, 1, 1), bd::dates::civilToOle(2025, 12, 31, 18, 45)},
        {"Written", true, bd::dates::civilToOle(2023, 12, 31, 23, 59, 59), bd::dates::civilToOle(2024, 3, 5)},
        {"Paid", false, 0, 0},
        {"Nothing", false, 0, 0},
        {"Missing", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.field);
        const auto span = bd::FieldRange::Of(&data, tc.field);
        ASSERT_EQ(span.has_value(), tc.found);
        if (!span) continue;
        EXPECT_DOUBLE_EQ(span->low, tc.low);
        EXPECT_DOUBLE_EQ(span->high, tc.high);
    }
    EXPECT_FALSE(bd::FieldRange::Of(nullptr, "Quantity"));
    // Fewer rows than a column holds: only the rows count.
    bd::db::ColumnarResult cut = sample();
    cut.rowCount = 1;
    EXPECT_DOUBLE_EQ(bd::FieldRange::Of(&cut, "Quantity")->high, 7);
}

TEST(FieldRange, DatesAndEndsRoundedOutwards) {
    EXPECT_EQ(bd::FieldRange::AsDateTime(bd::dates::civilToOle(2024, 1, 1, 18)),
              QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    EXPECT_FALSE(bd::FieldRange::AsDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(bd::FieldRange::AsDateTime(1e12).isValid());
    const struct {
        double value;
        int decimals;
        bool down;
        double expected;
    } cases[] = {
        {22.5, 0, true, 22},         {22.5, 0, false, 23},      {11866.8, 2, false, 11866.8},
        {11866.8, 1, true, 11866.8}, {0.1 + 0.2, 1, true, 0.3}, {-1.25, 1, true, -1.3},
        {-1.25, 1, false, -1.2},     {5, 2, true, 5},           {1.005, 2, false, 1.01},
    };
    for (const auto& tc : cases)
        EXPECT_DOUBLE_EQ(bd::FieldRange::RoundOutwards(tc.value, tc.decimals, tc.down), tc.expected)
            << tc.value << " to " << tc.decimals << (tc.down ? " down" : " up");
}
