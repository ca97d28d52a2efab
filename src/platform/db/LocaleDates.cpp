#include "platform/db/LocaleDates.h"

#include <QLocale>

namespace bd::db {

bd::dates::DayMonthOrder localeDayMonthOrder() {
    const QLocale locale;
    if (locale.language() == QLocale::C) return bd::dates::DayMonthOrder::Unknown;
    return bd::dates::orderOfDateFormat(locale.dateFormat(QLocale::ShortFormat).toStdString());
}

} // namespace bd::db
