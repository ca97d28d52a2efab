#include "platform/db/import/MdbQueries.h"

#include "platform/db/import/AccessExpressions.h"

#include "platform/db/FileImport.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>

namespace bd::db::import {
namespace {

// Longest value read from one field of the catalogue.
constexpr size_t kBindBytes = 64 * 1024;
constexpr char kQueryCatalogue[] = "MSysQueries";
// Object ids of the catalogue carry the object's kind in their top byte.
constexpr unsigned long kObjectIdMask = 0x00FFFFFF;

// Rows of the query catalogue, by what they say.
enum Attribute {
    kParameters = 2,
    kOptions = 3,
    kRemoteDatabase = 4,
    kInput = 5,
    kColumn = 6,
    kJoin = 7,
    kWhere = 8,
    kGroupBy = 9,
    kHaving = 10,
    kOrderBy = 11,
};
// Options (attribute 3): every column, DISTINCT, DISTINCTROW, TOP n, TOP n PERCENT.
constexpr int kAllColumns = 1, kDistinct = 2, kDistinctRow = 8, kTop = 16, kPercent = 32;
// Joins (attribute 7).
constexpr int kInnerJoin = 1, kLeftJoin = 2, kRightJoin = 3;
// Object flags of saved queries that change data, with what they are called.
struct ActionQuery {
    int flags;
    const char* what;
};
constexpr ActionQuery kActionQueries[] = {
    {16, "a crosstab query"},      {32, "a delete query"},     {48, "an update query"},
    {64, "an append query"},       {80, "a make-table query"}, {96, "a data-definition query"},
    {112, "a pass-through query"},
};

struct Row {
    int attribute = 0, flag = 0;
    QString name1, name2, expression;
};

// Functions SQLite has under another name (or the same) with the same meaning.
const QHash<QString, QString>& functionNames() {
    static const QHash<QString, QString> names = {
        {"IIF", "iif"},   {"ABS", "abs"},     {"UCASE", "upper"}, {"LCASE", "lower"}, {"LEN", "length"},
        {"TRIM", "trim"}, {"LTRIM", "ltrim"}, {"RTRIM", "rtrim"}, {"COUNT", "count"}, {"SUM", "sum"},
        {"MIN", "min"},   {"MAX", "max"},     {"AVG", "avg"},
    };
    return names;
}

// Words that SQLite reads otherwise: Access's patterns use * and ?, Mod and \ round their operands.
const QSet<QString>& refusedWords() {
    static const QSet<QString> words = {"LIKE", "MOD", "ALIKE"};
    return words;
}

QString bracket(const QString& name) {
    return '[' + QString(name).replace("]", "]]") + ']';
}

} // namespace

QString accessExpressionToSqlite(const QString& e, QString* why) {
    QString out;
    const int n = int(e.size());
    auto refuse = [&](const QString& what) {
        if (why) *why = QStringLiteral("it uses %1, which this import cannot read the same way.").arg(what);
        return QString();
    };
    for (int i = 0; i < n; ++i) {
        const QChar ch = e[i];
        if (ch == '"' || ch == '\'') {
            // A text ("" or '' inside stands for one).
            QString text;
            int j = i + 1;
            for (; j < n; ++j) {
                if (e[j] == ch) {
                    if (j + 1 < n && e[j + 1] == ch) {
                        text += ch;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += e[j];
            }
            out += '\'' + text.replace('\'', "''") + '\'';
            i = j;
        } else if (ch == '[' || ch == '#') {
            const QChar close = ch == '[' ? QChar(']') : ch;
            int j = i + 1;
            while (j < n && e[j] != close)
                ++j;
            out += e.mid(i, j - i + 1);
            i = j;
        } else if (ch == '&') {
            out += "||";
        } else if (ch == '\\' || ch == '^') {
            return refuse(QStringLiteral("the operator %1").arg(ch));
        } else if (ch.isLetter() || ch == '_') {
            int j = i;
            while (j < n && (e[j].isLetterOrNumber() || e[j] == '_'))
                ++j;
            const QString word = e.mid(i, j - i);
            const QString upper = word.toUpper();
            if (refusedWords().contains(upper)) return refuse(word);
            int k = j;
            while (k < n && e[k].isSpace())
                ++k;
            static const QSet<QString> operators = {"IN", "NOT", "AND", "OR", "XOR", "IS", "BETWEEN"};
            const bool call =
                k < n && e[k] == '(' && (i == 0 || e[i - 1] != '.') && !operators.contains(upper);
            if (call) {
                const auto it = functionNames().constFind(upper);
                if (it == functionNames().constEnd())
                    return refuse(QStringLiteral("the function %1").arg(word));
                out += *it;
            } else {
                out += word;
            }
            i = j - 1;
        } else {
            out += ch;
        }
    }
    return desktopSqlToSqlite(out);
}

namespace {

// The catalogue's rows by object id.
std::map<unsigned long, std::vector<Row>> catalogueRows(MdbHandle* mdb) {
    std::map<unsigned long, std::vector<Row>> rows;
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && std::strcmp(e->object_name, kQueryCatalogue) == 0) entry = e;
    }
    if (!entry) return rows;
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) return rows;
    const GPtrArray* columns = mdb_read_columns(table);
    if (!columns || !table->usage_map || table->map_sz <= 0) {
        mdb_free_tabledef(table);
        return rows;
    }
    const char* names[] = {"ObjectId", "Attribute", "Flag", "Name1", "Name2", "Expression"};
    constexpr int kColumns = 6;
    std::vector<std::vector<char>> bufs(kColumns, std::vector<char>(kBindBytes + 1));
    int lens[kColumns] = {};
    for (int c = 0; c < kColumns; ++c)
        if (mdb_bind_column_by_name(table, const_cast<char*>(names[c]), bufs[size_t(c)].data(), &lens[c]) <
            0) {
            mdb_free_tabledef(table);
            return rows;
        }
    mdb_rewind_table(table);
    auto text = [&](int c) {
        const int len = std::min(std::max(lens[c], 0), int(kBindBytes));
        return QString::fromUtf8(bufs[size_t(c)].data(), len);
    };
    while (mdb_fetch_row(table)) {
        Row r;
        const unsigned long id = text(0).toLong() & kObjectIdMask;
        r.attribute = text(1).toInt();
        r.flag = text(2).toInt();
        r.name1 = text(3);
        r.name2 = text(4);
        r.expression = text(5);
        rows[id].push_back(r);
    }
    mdb_free_tabledef(table);
    return rows;
}

// The FROM clause: each joined pair in the order given, tables that no join names after them.
QString fromClause(const std::vector<Row>& rows, QString* why) {
    QStringList inputs;           // names as written (alias or table)
    QHash<QString, QString> full; // upper-cased alias or name -> "[table] AS [alias]"
    for (const Row& r : rows)
        if (r.attribute == kInput) {
            if (r.name1.isEmpty()) {
                *why = QStringLiteral("it reads a subquery, which this import cannot rebuild.");
                return {};
            }
            const QString alias = r.name2.isEmpty() ? r.name1 : r.name2;
            inputs << alias;
            full.insert(alias.toUpper(),
                        bracket(r.name1) + (r.name2.isEmpty() ? QString() : " AS " + bracket(r.name2)));
        }
    QStringList placed; // upper-cased
    QString from;
    QSet<QString> seenJoins;
    for (const Row& r : rows) {
        if (r.attribute != kJoin) continue;
        const QString key = r.name1.toUpper() + '\n' + r.name2.toUpper() + '\n' + r.expression;
        if (seenJoins.contains(key)) continue; // the catalogue may repeat a join
        seenJoins.insert(key);
        const QString left = r.name1.toUpper(), right = r.name2.toUpper();
        if (!full.contains(left) || !full.contains(right)) {
            *why = QStringLiteral("a join names a table it does not read.");
            return {};
        }
        QString kind;
        switch (r.flag) {
        case kInnerJoin:
            kind = "INNER JOIN";
            break;
        case kLeftJoin:
            kind = "LEFT JOIN";
            break;
        case kRightJoin:
            kind = "RIGHT JOIN";
            break;
        default:
            *why = QStringLiteral("it has a join of a kind this import does not know.");
            return {};
        }
        QString on = accessExpressionToSqlite(r.expression, why);
        if (on.isEmpty()) {
            if (why->isEmpty()) *why = QStringLiteral("a join has no condition.");
            return {};
        }
        const bool haveLeft = placed.contains(left), haveRight = placed.contains(right);
        if (placed.isEmpty()) {
            from = full.value(left) + ' ' + kind + ' ' + full.value(right) + " ON " + on;
            placed << left << right;
        } else if (haveLeft && !haveRight) {
            from += ' ' + kind + ' ' + full.value(right) + " ON " + on;
            placed << right;
        } else if (haveRight && !haveLeft) {
            // The same join seen from its other side.
            const QString mirrored = r.flag == kLeftJoin    ? "RIGHT JOIN"
                                     : r.flag == kRightJoin ? "LEFT JOIN"
                                                            : kind;
            from += ' ' + mirrored + ' ' + full.value(left) + " ON " + on;
            placed << left;
        } else {
            *why = QStringLiteral("its joins cannot be put in one order.");
            return {};
        }
    }
    for (const QString& alias : inputs)
        if (!placed.contains(alias.toUpper())) {
            from += (from.isEmpty() ? QString() : QStringLiteral(", ")) + full.value(alias.toUpper());
            placed << alias.toUpper();
        }
    return from;
}

// "expression AS [alias]" for each output column, or "*".
QString columnsClause(const std::vector<Row>& rows, int options, QString* why) {
    QStringList columns;
    if (options & kAllColumns) columns << "*";
    for (const Row& r : rows) {
        if (r.attribute != kColumn) continue;
        const QString e = accessExpressionToSqlite(r.expression, why);
        if (e.isEmpty()) return {};
        columns << e + (r.name1.isEmpty() ? QString() : " AS " + bracket(r.name1));
    }
    if (columns.isEmpty()) *why = QStringLiteral("it has no columns.");
    return columns.join(", ");
}

// The expressions of every row of one kind, joined by separator; false when one cannot be read.
bool clause(const std::vector<Row>& rows, int attribute, const QString& separator, QString& out, QString* why,
            bool order = false) {
    QStringList parts;
    for (const Row& r : rows) {
        if (r.attribute != attribute) continue;
        const QString e = accessExpressionToSqlite(r.expression, why);
        if (e.isEmpty()) return false;
        parts << e + (order && r.name1.compare("D", Qt::CaseInsensitive) == 0 ? " DESC" : QString());
    }
    out = parts.join(separator);
    return true;
}

SavedQuery rebuild(const QString& name, int objectFlags, const std::vector<Row>& rows) {
    SavedQuery q;
    q.name = name;
    for (const auto& a : kActionQueries)
        if (objectFlags == a.flags) {
            q.why = QStringLiteral("it is %1.").arg(a.what);
            return q;
        }
    if (rows.empty()) {
        q.why = QStringLiteral("the database holds no definition of it.");
        return q;
    }
    int options = 0;
    for (const Row& r : rows) {
        if (r.attribute == kParameters) {
            q.why = QStringLiteral("it asks for parameters.");
            return q;
        }
        if (r.attribute == kRemoteDatabase && !r.name1.isEmpty()) {
            q.why = QStringLiteral("it reads another database.");
            return q;
        }
        if (r.attribute == kOptions) options = r.flag;
    }
    if (options & (kTop | kPercent)) {
        q.why = QStringLiteral("it keeps only its top rows.");
        return q;
    }
    QString why;
    const QString columns = columnsClause(rows, options, &why);
    const QString from = columns.isEmpty() ? QString() : fromClause(rows, &why);
    QString where, groupBy, having, orderBy;
    if (columns.isEmpty() || from.isEmpty() || !clause(rows, kWhere, " AND ", where, &why) ||
        !clause(rows, kGroupBy, ", ", groupBy, &why) || !clause(rows, kHaving, " AND ", having, &why) ||
        !clause(rows, kOrderBy, ", ", orderBy, &why, true)) {
        q.why = why.isEmpty() ? QStringLiteral("its definition is incomplete.") : why;
        return q;
    }
    // DISTINCTROW keeps the distinct rows of the tables read: DISTINCT says the same only for every column
    // of one table.
    bool distinct = options & kDistinct;
    if (options & kDistinctRow) {
        const long inputs =
            std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.attribute == kInput; });
        if (!(options & kAllColumns) || inputs != 1) {
            q.why = QStringLiteral("it keeps distinct rows of its tables (DISTINCTROW).");
            return q;
        }
        distinct = true;
    }
    q.sql = QStringLiteral("SELECT ") + (distinct ? "DISTINCT " : "") + columns + " FROM " + from;
    if (!where.isEmpty()) q.sql += " WHERE " + where;
    if (!groupBy.isEmpty()) q.sql += " GROUP BY " + groupBy;
    if (!having.isEmpty()) q.sql += " HAVING " + having;
    if (!orderBy.isEmpty()) q.sql += " ORDER BY " + orderBy;
    return q;
}

} // namespace

std::vector<SavedQuery> savedQueries(MdbHandle* mdb) {
    const auto rows = catalogueRows(mdb);
    std::vector<SavedQuery> out;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_QUERY || e->object_name[0] == '~') continue;
        const auto it = rows.find(e->table_pg & kObjectIdMask);
        out.push_back(rebuild(QString::fromUtf8(e->object_name), e->flags,
                              it == rows.end() ? std::vector<Row>() : it->second));
    }
    return out;
}

} // namespace bd::db::import
