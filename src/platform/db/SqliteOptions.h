#pragma once
// What every SQLite connection the program opens is set to, whether on a file or on an import.
#include <sqlite3.h>

namespace bd::db {

// A double-quoted name is always a name: SQLite's legacy of reading one that matches no column as a
// text constant would turn a misspelt column into a constant without a word.
inline void noQuotedTexts(sqlite3* h) {
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

} // namespace bd::db
