#include "common/StateWatch.h"

namespace bd::test {
namespace {
std::vector<Watch>& all() {
    static std::vector<Watch> w;
    return w;
}
} // namespace

void watch(const char* name, std::function<StateCheck()> begin) {
    all().push_back({name, std::move(begin)});
}

const std::vector<Watch>& watches() {
    return all();
}

} // namespace bd::test
