#pragma once

#include <cstdint>
#include <set>

namespace vantoro {

// The compatibility tag a move puts on its target Space while it runs: a
// random token in 1...2147483647 that no observed Space carries, so the tag
// read back afterwards can only be this move's.
namespace DispatchToken {

inline constexpr int32_t kLargest = 2147483647;
inline constexpr int kRedraws = 32;

// Draws from the current random source, drawing again at most kRedraws more
// times while the token is in `inUse`; NativeSpaceFailure::unsupported when
// the last one is still in use.
int32_t draw(const std::set<int32_t>& inUse);

}  // namespace DispatchToken
}  // namespace vantoro
