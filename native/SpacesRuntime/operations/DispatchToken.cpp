#include "native/SpacesRuntime/operations/DispatchToken.h"

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/encoding/RandomSource.h"

namespace vantoro::DispatchToken {
namespace {

// Uniform in 1...kLargest: rejection keeps the draw free of modulo bias.
int32_t uniformToken() {
    constexpr uint64_t range = kLargest;
    constexpr uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t value = 0;
    do {
        value = platform::RandomSource::current().next64();
    } while (value >= limit);
    return static_cast<int32_t>(value % range) + 1;
}

}  // namespace

int32_t draw(const std::set<int32_t>& inUse) {
    int32_t token = uniformToken();
    for (int redraw = 0; redraw < kRedraws && inUse.count(token); ++redraw) token = uniformToken();
    if (inUse.count(token)) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    return token;
}

}  // namespace vantoro::DispatchToken
