#include "platform/db/import/NumberFormats.h"

#include <QRegularExpression>

namespace bd::db::import {

bool isDateFormatCode(QString code) {
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*."));
    code.remove(quoted);
    code = code.toLower();
    if (code.contains("general")) return false;
    return code.contains('y') || code.contains('d') || code.contains('m') || code.contains('h') ||
           code.contains('s');
}

bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

double fromDateSystem(double v, bool date1904) {
    // The 1904 date system starts this many days later.
    constexpr double k1904Offset = 1462;
    return date1904 && v >= 1 ? v + k1904Offset : v;
}

} // namespace bd::db::import
