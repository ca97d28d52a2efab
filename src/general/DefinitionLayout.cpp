#include "general/DefinitionLayout.h"

#include <utility>

namespace bd::general {

std::optional<int> DefinitionColumns::AggregateCodeOf(const QString& text) {
    static const std::pair<const char*, int> codigos[] = {{"DCSum", 0},    {"DCCount", 1}, {"DCAvg", 2},
                                                          {"DCMax", 3},    {"DCMin", 4},   {"DCStDev", 5},
                                                          {"DCStDevP", 6}, {"DCVar", 7},   {"DCVarP", 8}};
    const QString name = "DC" + text;
    for (const auto& [n, c] : codigos)
        if (name == QLatin1String(n)) return c;
    return std::nullopt;
}

} // namespace bd::general
