#pragma once
// Expressions of a desktop database's query catalogue in SQLite's dialect: "texts" and #dates# as
// SQLite writes them, & as ||, IIf as iif. What SQLite would read otherwise (patterns of Like, Mod, \,
// ^, functions it lacks or has with another meaning) is refused: "" with why set.
#include <QString>

namespace bd::db::import {

QString accessExpressionToSqlite(const QString& expression, QString* why);

} // namespace bd::db::import
