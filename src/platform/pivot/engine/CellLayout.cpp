#include "platform/pivot/engine/CellLayout.h"

#include <cmath>

namespace bd::pivot::engine {

CellLayout::CellLayout(const db::ColumnarResult& data, const PivotDefinition& def,
                       const std::vector<int>& measureOf, const std::vector<int>& measureColumns)
    : measures_(measureColumns.size()), cells_(measureColumns.size()) {
    for (size_t m = 0; m < measureColumns.size(); ++m) {
        const db::ColumnData& column = data.columns[size_t(measureColumns[m])];
        bool sum = false, variance = false, min = false, max = false;
        for (size_t i = 0; i < def.data.size(); ++i) {
            if (measureOf[i] != int(m)) continue;
            const Agg a = def.data[i].agg;
            sum |= a == Agg::Sum || a == Agg::Avg;
            variance |= a == Agg::StDev || a == Agg::StDevP || a == Agg::Var || a == Agg::VarP;
            min |= a == Agg::Min;
            max |= a == Agg::Max;
        }
        Measure& d = measures_[m];
        auto& l = cells_[m];
        l.text = column.kind == db::ColumnKind::Text;
        const bool anyNull =
            std::any_of(column.nulls.begin(), column.nulls.end(), [](uint8_t null) { return null != 0; });
        if (anyNull) d.nulls = column.nulls.data(), d.count = int(partialWidth_++), l.n = int(cellWidth_++);
        if (l.text) continue;
        if (column.kind == db::ColumnKind::Integer || column.kind == db::ColumnKind::Boolean)
            d.ints = column.ints.data();
        else
            d.reals = column.reals.data();
        if (sum) {
            d.sum = int(partialWidth_++), d.sumError = int(partialWidth_++);
            l.sum = int(cellWidth_++), l.sumError = int(cellWidth_++);
        }
        if (variance) {
            d.shift = int(partialWidth_++), d.sumSquares = int(partialWidth_++);
            // the shifted sum comes from the compensated one when there is one
            if (!sum) d.shifted = int(partialWidth_++), l.sum = int(cellWidth_++);
            l.m2 = int(cellWidth_++);
        }
        if (min) d.min = int(partialWidth_++), l.min = int(cellWidth_++);
        if (max) d.max = int(partialWidth_++), l.max = int(cellWidth_++);
    }
}

double CellLayout::sumLess(double s, double e, double n, double k) {
    const double p = n * k;
    auto split = [](double a, double& hi, double& lo) {
        const double c = 134217729.0 * a; // 2^27 + 1
        hi = c - (c - a);
        lo = a - hi;
    };
    double nh, nl, kh, kl;
    split(n, nh, nl);
    split(k, kh, kl);
    double pe = ((nh * kh - p) + nh * kl + nl * kh) + nl * kl; // n * k == p + pe
    if (!std::isfinite(pe)) pe = 0;                            // too large to split: p alone
    return ((s - p) - pe) + e;
}

} // namespace bd::pivot::engine
