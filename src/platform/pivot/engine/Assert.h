#pragma once
// BD_ASSERT: an invariant of the engine, checked in debug and sanitizer builds (BD_ASSERTS, set by the
// build when BD_SANITIZE is), compiled out of release builds so the hot loops pay nothing.
#if defined(BD_ASSERTS) || !defined(NDEBUG)
#include <cstdio>
#include <cstdlib>

namespace bd::pivot::engine {
[[noreturn]] inline void assertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}
} // namespace bd::pivot::engine

#define BD_ASSERT(condition)                                                                                 \
    ((condition) ? void(0) : ::bd::pivot::engine::assertFailed(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so what it names stays in use.
#define BD_ASSERT(condition) void(sizeof(bool(condition)))
#endif
