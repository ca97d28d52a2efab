#include "general/DefinitionLayout.h"

#include "platform/pivot/engine/Aggregate.h"

namespace bd::general {

std::optional<int> DefinitionColumns::AggregateCodeOf(const QString& text) {
    // "DC" + text against "DC" + each name is the same compare as text against the name.
    if (const auto a = bd::pivot::engine::aggOfName(text.toStdString())) return int(*a);
    return std::nullopt;
}

} // namespace bd::general
