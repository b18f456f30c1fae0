#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/SpacesRuntime/adapter/NativeSpaceBindings.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusEntry.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// Window to the Space ids it was last accounted for by the hidden rule.
using NativeSpaceHiddenWindows = std::map<Window, std::set<uint64_t>>;

// The pure rules of the desktop census.
namespace NativeSpaceCensus {

// Census classification codes.
inline constexpr int64_t kStandard = 1;
inline constexpr int64_t kMinimized = 2;
inline constexpr int64_t kDialog = 3;
inline constexpr int64_t kFullscreen = 4;
inline constexpr int64_t kHidden = 5;

// 0 none, 1 "AXStandardWindow", 2 "AXDialog", 3 "AXSystemDialog",
// 4 "AXFloatingWindow", -1 any other text.
int64_t subroleCode(const std::optional<std::string>& subrole);

// An off-screen window on one ordinary Space that is the current Space of its
// display, or that the census already found hidden on exactly that Space.
bool hiddenOnVisitedDesktop(const std::set<uint64_t>& spaces, const std::set<uint64_t>& ordinary,
                            std::optional<bool> onscreen, uint64_t current, const std::optional<std::set<uint64_t>>& cached);

// The windows of an app's candidates when every one of them (1 to 48, distinct
// numbers) is off screen on one ordinary Space and remembered hidden on that
// very Space; nothing otherwise.
std::optional<std::set<Window>> cachedHiddenRequired(const std::vector<NativeSpaceCensusEntry>& entries, uint64_t epoch,
                                                     const std::set<uint64_t>& ordinary,
                                                     const NativeSpaceHiddenWindows& cache);

// The bound windows whose membership is exactly one ordinary Space.
std::set<Window> actionable(const Membership& membership, const NativeSpaceBindings& bindings,
                            const std::set<uint64_t>& ordinary);

}  // namespace NativeSpaceCensus
}  // namespace vantoro
