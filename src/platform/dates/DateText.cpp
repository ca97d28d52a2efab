#include "platform/dates/DateText.h"

#include "platform/dates/OleDate.h"

#include <array>
#include <cctype>
#include <cstring>

namespace bd::dates {
namespace {

// English month names, three letters or whole.
constexpr std::array<const char*, 12> kMonths = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};
// Two-digit years are not read: which century they mean is a guess.
constexpr int kYearDigits = 4;

struct Cursor {
    const char* p;
    const char* end;

    bool atEnd() const { return p >= end; }
    void blanks() {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    // 1..maxDigits digits.
    bool number(int maxDigits, int& v, int* count = nullptr) {
        int n = 0;
        v = 0;
        while (p < end && n < maxDigits && std::isdigit(static_cast<unsigned char>(*p))) {
            v = v * 10 + (*p++ - '0');
            ++n;
        }
        if (count) *count = n;
        return n > 0 && (p >= end || !std::isdigit(static_cast<unsigned char>(*p)));
    }
    bool year(int& y) {
        int n = 0;
        return number(kYearDigits, y, &n) && n == kYearDigits;
    }
    bool take(char c) {
        if (p < end && *p == c) return ++p, true;
        return false;
    }
    // A month's name, three letters at least, then an optional ".".
    bool monthName(int& m) {
        const char* start = p;
        while (p < end && std::isalpha(static_cast<unsigned char>(*p)))
            ++p;
        const size_t len = size_t(p - start);
        if (len < 3) return p = start, false;
        for (size_t i = 0; i < kMonths.size(); ++i) {
            const char* name = kMonths[i];
            if (len > std::strlen(name)) continue;
            bool same = true;
            for (size_t k = 0; k < len && same; ++k)
                same = std::tolower(static_cast<unsigned char>(start[k])) == name[k];
            if (same && (len == 3 || len == std::strlen(name))) {
                m = int(i) + 1;
                take('.');
                return true;
            }
        }
        p = start;
        return false;
    }
};

bool validDay(int y, int m, int d) {
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

// "[ ]hh:mm[:ss[.fff]][ ][AM|PM]" to the end, or nothing at all.
bool timeOfDay(Cursor& c, double& seconds) {
    seconds = 0;
    c.blanks();
    if (c.atEnd()) return true;
    int h, mi, s = 0;
    if (!c.number(2, h) || !c.take(':') || !c.number(2, mi)) return false;
    double fraction = 0;
    if (c.take(':')) {
        if (!c.number(2, s)) return false;
        if (c.take('.')) {
            double scale = 0.1;
            while (!c.atEnd() && std::isdigit(static_cast<unsigned char>(*c.p)))
                fraction += (*c.p++ - '0') * scale, scale /= 10;
        }
    }
    c.blanks();
    if (!c.atEnd()) {
        const char a = char(std::tolower(static_cast<unsigned char>(*c.p)));
        if ((a != 'a' && a != 'p') || c.end - c.p < 2 ||
            std::tolower(static_cast<unsigned char>(c.p[1])) != 'm')
            return false;
        c.p += 2;
        if (h < 1 || h > 12) return false;
        h = h % 12 + (a == 'p' ? 12 : 0);
    }
    c.blanks();
    if (!c.atEnd() || h > 23 || mi > 59 || s > 59) return false;
    seconds = h * 3600.0 + mi * 60.0 + s + fraction;
    return true;
}

bool finish(Cursor& c, int y, int m, int d, double& ole) {
    double seconds;
    if (!validDay(y, m, d) || !timeOfDay(c, seconds)) return false;
    ole = civilToOle(y, m, d, 0, 0, seconds);
    return true;
}

// 2015/01/31, 2015.01.31
bool yearFirst(Cursor c, double& ole) {
    int y, m, d;
    if (!c.year(y)) return false;
    const char sep = c.atEnd() ? 0 : *c.p;
    if (sep != '/' && sep != '.') return false;
    ++c.p;
    if (!c.number(2, m) || !c.take(sep) || !c.number(2, d)) return false;
    return finish(c, y, m, d, ole);
}

// Jan 31 2015, Jan 31, 2015, January 31 2015
bool monthNameFirst(Cursor c, double& ole) {
    int y, m, d;
    if (!c.monthName(m)) return false;
    c.blanks();
    if (!c.number(2, d)) return false;
    c.take(',');
    c.blanks();
    if (!c.year(y)) return false;
    return finish(c, y, m, d, ole);
}

// 31 Jan 2015, 31-Jan-2015, 31 January, 2015
bool dayThenMonthName(Cursor c, double& ole) {
    int y, m, d;
    if (!c.number(2, d)) return false;
    const bool dash = c.take('-');
    if (!dash) c.blanks();
    if (!c.monthName(m)) return false;
    if (dash) {
        if (!c.take('-')) return false;
    } else {
        c.take(',');
        c.blanks();
    }
    if (!c.year(y)) return false;
    return finish(c, y, m, d, ole);
}

// 31/01/2015 or 01/31/2015 (also with "." or "-"), in the order given.
bool numbers(Cursor c, DayMonthOrder order, double& ole) {
    if (order == DayMonthOrder::Unknown) return false;
    int a, b, y;
    if (!c.number(2, a)) return false;
    const char sep = c.atEnd() ? 0 : *c.p;
    if (sep != '/' && sep != '.' && sep != '-') return false;
    ++c.p;
    if (!c.number(2, b) || !c.take(sep) || !c.year(y)) return false;
    return order == DayMonthOrder::DayFirst ? finish(c, y, b, a, ole) : finish(c, y, a, b, ole);
}

} // namespace

DayMonthOrder orderOfDateFormat(std::string_view format) {
    const size_t d = format.find('d'), m = format.find('M'), y = format.find('y');
    if (d == std::string_view::npos || m == std::string_view::npos) return DayMonthOrder::Unknown;
    if (y != std::string_view::npos && y < d && y < m) return DayMonthOrder::Unknown;
    return d < m ? DayMonthOrder::DayFirst : DayMonthOrder::MonthFirst;
}

bool parseDateText(const char* s, size_t n, DayMonthOrder order, double& ole) {
    Cursor c{s, s + n};
    c.blanks();
    while (c.end > c.p && (c.end[-1] == ' ' || c.end[-1] == '\t'))
        --c.end;
    if (c.atEnd()) return false;
    if (std::isdigit(static_cast<unsigned char>(*c.p)))
        return yearFirst(c, ole) || dayThenMonthName(c, ole) || numbers(c, order, ole);
    return monthNameFirst(c, ole);
}

} // namespace bd::dates
