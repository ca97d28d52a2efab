#pragma once
// The order of day and month that the user's locale writes dates in: texts such as "01/02/2024" are
// read as dates in that order only, and stay texts where the locale gives none (the C locale).
#include "platform/dates/DateText.h"

namespace bd::db {

bd::dates::DayMonthOrder localeDayMonthOrder();

} // namespace bd::db
