#include "platform/db/import/MdbReader.h"

#include "platform/db/import/MdbCatalogCheck.h"
#include "platform/db/import/MdbGuards.h"
#include "platform/db/import/MdbQueries.h"

#include "platform/db/AdoTypes.h"
#include "platform/db/FileImport.h"
#include "platform/os/Process.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <mdbtools.h>
#include <sqlite3.h>

namespace bd::db::import {
namespace {

// Longest value read from one field.
constexpr size_t kBindBytes = 256 * 1024;
// mdbtools' flags of a row's offset on its page.
constexpr int kRowOffsetMask = 0x1fff;
// mdbtools prints numbers with the thread's locale: read in the C locale whatever the user's is.
class CLocaleScope {
public:
    CLocaleScope() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), old_(c_ ? uselocale(c_) : nullptr) {}
    ~CLocaleScope() {
        if (c_) {
            uselocale(old_);
            freelocale(c_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t c_;
    locale_t old_;
};

enum class Target { Skip, Integer, Boolean, Real, Date, Text };

struct ColumnPlan {
    QString declared;
    Target target = Target::Text;
};

ColumnPlan planFor(int type) {
    switch (type) {
    case MDB_BOOL:
        return {"BOOLEAN", Target::Boolean};
    case MDB_BYTE:
        return {"BYTE", Target::Integer};
    case MDB_INT:
        return {"SMALLINT", Target::Integer};
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return {"INTEGER", Target::Integer};
    case MDB_MONEY:
        return {"CURRENCY", Target::Real};
    case MDB_FLOAT:
        return {"SINGLE", Target::Real};
    case MDB_DOUBLE:
        return {"DOUBLE", Target::Real};
    case MDB_NUMERIC:
        return {"DECIMAL", Target::Real};
    case MDB_DATETIME:
        return {"DATE", Target::Date};
    case MDB_TEXT:
        return {"VARCHAR(255)", Target::Text};
    case MDB_MEMO:
        return {"MEMO", Target::Text};
    case MDB_REPID:
        return {"GUID", Target::Text};
    default:
        return {"BLOB", Target::Skip};
    }
}

QString quoteName(const QString& n) {
    QString q = n;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// Which fields of the row just fetched are NULL (an empty text is not). mdbtools' bound values
// give both as "", so the row is read again from its page.
bool rowNulls(MdbTableDef* table, std::vector<bool>& isNull) {
    MdbHandle* mdb = table->entry->mdb;
    int start = 0;
    size_t size = 0;
    if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &start, &size) != 0) return false;
    // mdbtools itself cracks a row into 256 fields at most.
    std::vector<MdbField> fields(std::max<size_t>(table->num_cols + 1, 256));
    const int n = mdb_crack_row(table, start & kRowOffsetMask, size, fields.data());
    if (n < 0) return false;
    for (int i = 0; i < n && i < int(table->num_cols); ++i)
        if (fields[size_t(i)].colnum >= 0 && fields[size_t(i)].colnum < int(isNull.size()))
            isNull[size_t(fields[size_t(i)].colnum)] = fields[size_t(i)].is_null;
    return true;
}

bool parseInteger(const char* p, size_t n, int64_t& v) {
    while (n > 0 && *p == ' ')
        ++p, --n;
    const auto r = std::from_chars(p, p + n, v);
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

bool parseReal(const char* p, size_t n, double& v) {
    while (n > 0 && *p == ' ')
        ++p, --n;
    const auto r = std::from_chars(p, p + n, v);
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

// A bound value that is not empty, as its column's target type (NULL when it does not parse).
inline void storeValue(RowSink& sink, int col, Target target, const char* v, size_t len) {
    int64_t i;
    double d;
    switch (target) {
    case Target::Integer:
    case Target::Boolean:
        if (parseInteger(v, len, i))
            sink.integer(col, i);
        else
            sink.null(col);
        break;
    case Target::Real:
        if (parseReal(v, len, d))
            sink.real(col, d);
        else
            sink.null(col);
        break;
    case Target::Date: {
        // Midnight is the plain date.
        size_t m = len;
        if (m == 19 && std::memcmp(v + 10, " 00:00:00", 9) == 0) m = 10;
        sink.text(col, v, m);
        break;
    }
    case Target::Text:
    case Target::Skip:
        sink.text(col, v, len);
        break;
    }
}

bool readTable(MdbCatalogEntry* entry, ImportWriter& writer, QString* error) {
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) return true;
    TableSchema schema;
    schema.name = QString::fromUtf8(entry->object_name);
    // The columns mdbtools could read, not the count the page states: a damaged definition gives
    // none, or claims thousands (a table holds at most 255), each of which would get its buffer; or
    // it leaves the table no page map.
    const GPtrArray* columns = mdb_read_columns(table);
    if (!columns || columns->len > MDB_MAX_COLS || !hasPageMap(table)) {
        mdb_free_tabledef(table);
        if (error)
            *error = QStringLiteral("The table \"%1\" cannot be read: its definition is damaged.")
                         .arg(schema.name);
        return false;
    }
    mdb_rewind_table(table);
    const unsigned n = columns->len;
    std::vector<std::vector<char>> bufs(n, std::vector<char>(kBindBytes + 1));
    std::vector<int> lens(n, 0);
    std::vector<Target> targets;
    for (unsigned c = 0; c < n; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(columns, c));
        const ColumnPlan p = planFor(col->col_type);
        schema.columns << QString::fromUtf8(col->name);
        schema.declared << p.declared;
        targets.push_back(p.target);
        mdb_bind_column(table, int(c + 1), bufs[c].data(), &lens[c]);
    }
    if (writer.hasTable(schema.name)) { // a repeated name keeps the first table
        mdb_free_tabledef(table);
        return true;
    }
    RowSink* sink = writer.createTable(schema, error) ? writer.rows(error) : nullptr;
    bool ok = sink != nullptr;
    std::vector<bool> isNull(n, false);
    while (ok && mdb_fetch_row(table)) {
        bool nullsRead = false;
        for (unsigned c = 0; c < n; ++c) {
            const int col = int(c);
            const char* v = bufs[c].data();
            const size_t len = size_t(std::min<int>(std::max(lens[c], 0), int(kBindBytes)));
            if (targets[c] == Target::Skip) {
                sink->null(col);
                continue;
            }
            if (len == 0) {
                if (targets[c] == Target::Text) {
                    if (!nullsRead) {
                        std::fill(isNull.begin(), isNull.end(), true);
                        nullsRead = rowNulls(table, isNull);
                    }
                    if (nullsRead && !isNull[c]) {
                        sink->text(col, "", 0);
                        continue;
                    }
                }
                sink->null(col);
                continue;
            }
            storeValue(*sink, col, targets[c], v, len);
        }
        if (!sink->endRow()) {
            ok = false;
            if (error)
                *error = QStringLiteral("Cannot import the table \"%1\": %2").arg(schema.name, sink->error());
        }
    }
    if (sink && !writer.endRows(ok ? error : nullptr)) ok = false;
    mdb_free_tabledef(table);
    return ok;
}

// The saved queries as views, after the tables they read. Names taken by a table keep the table. Every
// view is made before any is tried, so a query may read another whatever their order; one that does not
// run is replaced by its reason, and so are those that read it.
void addQueries(const std::vector<SavedQuery>& queries, ImportWriter& writer) {
    auto unreadable = [&](const SavedQuery& q, const QString& why) {
        writer.addUnavailable(
            q.name, QStringLiteral("the saved query \"%1\" cannot be read here: %2").arg(q.name, why));
    };
    std::vector<const SavedQuery*> made;
    for (const SavedQuery& q : queries) {
        if (writer.hasTable(q.name)) continue;
        QString why = q.why;
        if (why.isEmpty() && writer.exec("CREATE VIEW " + quoteName(q.name) + " AS " + q.sql, &why))
            made.push_back(&q);
        else
            unreadable(q, why);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = made.begin(); it != made.end();) {
            sqlite3_stmt* st = nullptr;
            const QByteArray probe = ("SELECT * FROM " + quoteName((*it)->name)).toUtf8();
            if (sqlite3_prepare_v2(writer.handle(), probe.constData(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_finalize(st);
                ++it;
                continue;
            }
            const QString why = QString::fromUtf8(sqlite3_errmsg(writer.handle()));
            sqlite3_finalize(st);
            writer.exec("DROP VIEW " + quoteName((*it)->name), nullptr);
            unreadable(**it, why);
            it = made.erase(it);
            changed = true;
        }
    }
}

} // namespace

bool importMdb(const QString& path, ImportWriter& writer, QString* error) {
    const CLocaleScope cLocale;
    const QString shown = QDir::toNativeSeparators(path);
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        if (error) *error = QStringLiteral("The database \"%1\" cannot be read.").arg(shown);
        return false;
    }
    mdb_set_bind_size(mdb, kBindBytes);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    if (!catalogueSound(path) || !mdb_read_catalog(mdb, MDB_ANY)) {
        mdb_close(mdb);
        if (error) *error = QStringLiteral("The database \"%1\" has no readable catalogue.").arg(shown);
        return false;
    }
    bool ok = true;
    for (unsigned i = 0; i < mdb->num_catalog && ok; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
        ok = readTable(entry, writer, error);
    }
    const std::vector<SavedQuery> queries = ok ? savedQueries(mdb) : std::vector<SavedQuery>();
    mdb_close(mdb);
    if (!ok) return false;
    addQueries(queries, writer);
    return true;
}

} // namespace bd::db::import
