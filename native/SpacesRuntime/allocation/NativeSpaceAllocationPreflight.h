#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "native/SpacesRuntime/operations/Planner.h"
#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The checks an allocation makes of the desktop before its first effect.
namespace NativeSpaceAllocationPreflight {

// Supplies the evidence of a planned desktop creation; empty when there is none.
using ProspectiveCreateProvider = std::function<ProspectiveCreateEvidence(const Snapshot&, const std::set<Window>&)>;

inline constexpr size_t kMaxWindows = 48;

// The windows of `actionable` that sit on exactly one ordinary desktop of
// `display`, by that desktop's id. Windows shown on several Spaces (on all
// desktops), on fullscreen Spaces, on other displays or on none are left out:
// they are never moved. More than 48 is NativeSpaceFailure::capacity. The
// order within a desktop is not significant.
std::map<uint64_t, std::vector<Window>> windows(const Snapshot& snapshot, const std::set<Window>& actionable, uint32_t display);

// When the plan has to create a desktop: evidence from `provider` for exactly
// `before` and `controlled`, validated for this host (the build and source it
// runs now, so that a qualification measured elsewhere cannot pass).
// JournalError::unqualified without a provider or when the host cannot be
// read, invalidProof for evidence of another desktop or window set; the
// errors of the provider and of the validation pass through.
void requireCreateCapability(const Planner& planner, const Snapshot& before, const std::set<Window>& controlled,
                             const ProspectiveCreateProvider& provider);

}  // namespace NativeSpaceAllocationPreflight
}  // namespace vantoro
