#include "cube/viewer/FieldRange.h"

#include "platform/dates/OleDate.h"
#include "platform/db/ColumnarResult.h"

#include <algorithm>
#include <cmath>

namespace bd::FieldRange {

std::optional<Span> Of(const bd::db::ColumnarResult* data, const QString& field) {
    if (!data || field.isEmpty()) return std::nullopt;
    const bd::db::ColumnData* col = nullptr;
    for (const auto& c : data->columns) {
        const QString name = QString::fromStdString(c.name);
        if (name == field) {
            col = &c;
            break;
        }
        if (!col && name.compare(field, Qt::CaseInsensitive) == 0) col = &c;
    }
    if (!col) return std::nullopt;
    std::optional<Span> span;
    auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        if (!span) span = Span{v, v};
        span->low = std::min(span->low, v);
        span->high = std::max(span->high, v);
    };
    const size_t rows = data->rowCount;
    switch (col->kind) {
    case bd::db::ColumnKind::Integer:
        for (size_t r = 0; r < rows && r < col->ints.size(); ++r)
            if (!col->isNull(r)) take(double(col->ints[r]));
        break;
    case bd::db::ColumnKind::Real:
    case bd::db::ColumnKind::DateTime:
        for (size_t r = 0; r < rows && r < col->reals.size(); ++r)
            if (!col->isNull(r)) take(col->reals[r]);
        break;
    case bd::db::ColumnKind::Text:
        // The distinct values only: a value no row holds any more may still count.
        for (const std::string& t : col->dict) {
            double ole = 0;
            if (bd::dates::parseIsoDate(t.data(), t.size(), ole)) take(ole);
        }
        break;
    case bd::db::ColumnKind::Boolean:
        break;
    }
    return span;
}

QDateTime AsDateTime(double ole) {
    if (!std::isfinite(ole)) return {};
    const bd::dates::CivilTime t = bd::dates::oleToCivil(ole);
    if (t.year < 1 || t.year > 9999) return {};
    return QDateTime(QDate(int(t.year), t.month, t.day), QTime(t.hour, t.minute, t.second));
}

double RoundOutwards(double value, int decimals, bool down) {
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    double scaled = value * scale;
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(scaled))) scaled = nearest;
    return (down ? std::floor(scaled) : std::ceil(scaled)) / scale;
}

} // namespace bd::FieldRange
