#pragma once
// The aggregate functions of a data field: the one list of their codes and names. The codes are stored
// in cube layouts and alert rules, so a code never changes.
#include <array>
#include <optional>
#include <string_view>

namespace bd::pivot::engine {

// NULLs are skipped; StDev and Var are the sample forms, StDevP and VarP the population forms.
enum class Agg : int { Sum, Count, Avg, Max, Min, StDev, StDevP, Var, VarP };
constexpr int kAggCount = 9;

static_assert(int(Agg::Sum) == 0 && int(Agg::Count) == 1 && int(Agg::Avg) == 2 && int(Agg::Max) == 3 &&
                  int(Agg::Min) == 4 && int(Agg::StDev) == 5 && int(Agg::StDevP) == 6 && int(Agg::Var) == 7 &&
                  int(Agg::VarP) == 8,
              "aggregate codes are stored in cube files");
static_assert(int(Agg::VarP) + 1 == kAggCount);

// The names as the measure grid and the chart settings write them, indexed by code.
inline constexpr std::array<std::string_view, kAggCount> kAggNames{"Sum",   "Count",  "Avg", "Max", "Min",
                                                                   "StDev", "StDevP", "Var", "VarP"};

// The aggregate of a name (exact, case-sensitive), or nothing.
constexpr std::optional<Agg> aggOfName(std::string_view name) {
    for (int c = 0; c < kAggCount; ++c)
        if (kAggNames[size_t(c)] == name) return Agg(c);
    return std::nullopt;
}
static_assert(aggOfName("StDevP") == Agg::StDevP && !aggOfName("stdev"));

} // namespace bd::pivot::engine
