#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"

#include <algorithm>

namespace vantoro {
namespace {

bool listedOnce(const std::vector<Space>& spaces, const Space& expected) {
    const auto count = std::count_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == expected.id; });
    return count == 1 && std::find(spaces.begin(), spaces.end(), expected) != spaces.end();
}

}  // namespace

bool LocalRecoverySpaceBinding::matches(const FreshLocalRestoreMove& move, const std::vector<Space>& spaces) const {
    return move.from == from.id && move.to == to.id && listedOnce(spaces, from) && listedOnce(spaces, to);
}

}  // namespace vantoro
