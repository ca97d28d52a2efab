#pragma once
// Workbooks in the binary format (.xls): the records of the workbook stream, read out of its compound
// file by libgsf. Each worksheet becomes "name$"; a formula cell gives the result it was saved with.
#include "platform/db/import/SqliteWriter.h"

namespace bd::db::import {

bool importXls(const QString& path, bool header, ImportWriter& writer, QString* error);

} // namespace bd::db::import
