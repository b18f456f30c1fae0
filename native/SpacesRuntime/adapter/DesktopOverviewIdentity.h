#pragma once

#include <cstdint>

#include "native/SpacesRuntime/adapter/DesktopSelectionState.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// Whether the desktop overview the caller opened shows the same desktops as
// before it opened.
namespace DesktopOverviewIdentity {

// True when the overview is the caller's and still shown, the Spaces are the
// same in order, compatibility ids and memberships are unchanged, and the
// current Space is unchanged or went from a non-ordinary Space of the display
// (a full-screen Space) to an ordinary one, as opening the overview does.
bool admits(const DesktopSelectionState& origin, const DesktopSelectionState& overview, uint32_t display, bool ownedVisible,
            const Membership& originalMembership, const Membership& observedMembership);

}  // namespace DesktopOverviewIdentity
}  // namespace vantoro
