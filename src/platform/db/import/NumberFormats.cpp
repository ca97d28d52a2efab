#include "platform/db/import/NumberFormats.h"

#include <QRegularExpression>

namespace bd::db::import {

DateFormat dateFormatOfCode(QString code) {
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*."));
    code.remove(quoted);
    code = code.toLower();
    if (code.contains("general")) return DateFormat::None;
    const bool date = code.contains('y') || code.contains('d');
    if (date) return DateFormat::Date;
    if (code.contains('h') || code.contains('s')) return DateFormat::TimeOfDay;
    // Months alone ("mmm").
    return code.contains('m') ? DateFormat::Date : DateFormat::None;
}

DateFormat dateFormatOfBuiltin(int id) {
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return DateFormat::TimeOfDay;
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return DateFormat::Date;
    return DateFormat::None;
}

double fromDateSystem(double v, DateFormat format, bool date1904) {
    // The 1904 date system starts this many days later.
    constexpr double k1904Offset = 1462;
    return date1904 && format == DateFormat::Date ? v + k1904Offset : v;
}

} // namespace bd::db::import
