// Dates written in other ways than ISO: which forms read as which date, and which stay text.
#include "platform/dates/DateText.h"
#include "platform/dates/OleDate.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace bd::dates;

TEST(DateText, CommonFormsReadAsTheirDateAndAmbiguousOnesOnlyInTheLocalesOrder) {
    constexpr auto U = DayMonthOrder::Unknown, D = DayMonthOrder::DayFirst, M = DayMonthOrder::MonthFirst;
    const struct {
        const char* text;
        DayMonthOrder order;
        const char* iso; // nullptr: no date
    } cases[] = {
        {"2015/01/01 01:00:00", U, "2015-01-01 01:00:00"},
        {"2015/1/31", U, "2015-01-31"},
        {"2015.12.31 23:59", U, "2015-12-31 23:59:00"},
        {"2015/02/29", U, nullptr}, // no such day
        {"Jan 1 2000", U, "2000-01-01"},
        {"January 1, 2000", U, "2000-01-01"},
        {"1 Jan 2000", U, "2000-01-01"},
        {"01-Jan-2000 10:30 PM", U, "2000-01-01 22:30:00"},
        {"Sept 1 2000", U, nullptr},
        {"31/12/2024", U, nullptr}, // day and month in numbers: only in a known order
        {"31/12/2024", D, "2024-12-31"},
        {"31/12/2024", M, nullptr},
        {"12/31/2024 08:05:09", M, "2024-12-31 08:05:09"},
        {"1.2.2024", D, "2024-02-01"},
        {"01/02/24", D, nullptr}, // a two-digit year
        {"2015/01/01 25:00", U, nullptr},
        {"2015/01/01 1:00 XM", U, nullptr},
        {"00501", D, nullptr},
        {"1/2", D, nullptr},
        {"March", U, nullptr},
    };
    for (const auto& k : cases) {
        double ole = -1;
        const bool read = parseDateText(k.text, std::strlen(k.text), k.order, ole);
        EXPECT_EQ(read, k.iso != nullptr) << k.text;
        if (read && k.iso) {
            EXPECT_EQ(oleToIso(ole), k.iso) << k.text;
        }
    }
    EXPECT_EQ(orderOfDateFormat("dd.MM.yy"), D);
    EXPECT_EQ(orderOfDateFormat("M/d/yy"), M);
    EXPECT_EQ(orderOfDateFormat("yyyy-MM-dd"), U); // year first says nothing of day-month-year texts
}
