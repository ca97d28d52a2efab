#pragma once
// Process state a test must leave as it found it (the seams, the General module's globals, the
// program's environment). TestMain reads each piece when a test starts; a piece changed when it ends
// fails the test and is put back, so the tests after it start clean.
#include <functional>
#include <utility>
#include <vector>

namespace bd::test {

// Compares the piece with what it was at the start: true when it changed (and it has been put back).
using StateCheck = std::function<bool()>;
struct Watch {
    const char* name;
    std::function<StateCheck()> begin; // reads the piece at a test's start
};

void watch(const char* name, std::function<StateCheck()> begin);
const std::vector<Watch>& watches();

// Watches a piece read by read() and put back by write(value).
template <class T, class Read, class Write> void watchState(const char* name, Read read, Write write) {
    watch(name, [read, write]() -> StateCheck {
        T saved = read();
        return [read, write, saved] {
            if (read() == saved) return false;
            write(saved);
            return true;
        };
    });
}

// The seams of platform/os and platform/osui (Seams.cpp); TestMain registers them.
void watchSeams();

} // namespace bd::test
