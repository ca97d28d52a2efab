#pragma once
// The saved queries of a desktop database, rebuilt as SQLite SQL from its own query catalogue
// (MSysQueries): the tables with their aliases, the joins with their kind and condition, the output
// columns, criteria, grouping and order. A query that cannot be rebuilt to give the same rows (an
// action query, parameters, a function or operator SQLite reads otherwise) gets the reason instead.
#include <glib.h> // before mdbtools, which includes it inside its extern "C"
#include <mdbtools.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace bd::db::import {

struct SavedQuery {
    QString name;
    QString sql; // SQLite's SELECT, when it could be rebuilt
    QString why; // else why not
};

// Every saved query that a user sees (hidden system queries "~sq_..." left out), in catalogue order.
std::vector<SavedQuery> savedQueries(MdbHandle* mdb);

} // namespace bd::db::import
