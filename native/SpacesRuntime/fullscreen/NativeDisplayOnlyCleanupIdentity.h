#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "native/SpacesRuntime/fullscreen/RetainedNavigationIdentity.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// The identity rules of a display-only cleanup: the source's Space may also
// hold other windows of the source's own process, never another process's.
// Every refusal of the surface check and of the admissions is `changed`.
class NativeDisplayOnlyCleanupIdentity final {
public:
    NativeDisplayOnlyCleanupIdentity() = delete;

    // One on-screen window over the cleanup surface.
    struct VisibleWindow {
        Window window;
        Rect frame;
    };

    // The surface display holds only ordinary desktops without windows, and
    // every visible window over its bounds belongs to Spaces of the physical
    // display.
    static void requireUnoccupiedSurface(const RawSpaceObservation& observation, uint32_t physical, uint32_t surface,
                                         const Rect& bounds, const std::vector<VisibleWindow>& visibleWindows);

    // The admissions of a display-only navigation around a read, from the
    // snapshots taken before and after it.
    // The display stands on another Space while the source's Space stays.
    static void admit(const NativeFullscreenSource& source, const NativeFullscreenCleanupNavigation& navigation,
                      const Snapshot& before, const Snapshot& after);
    // The display stands on the source's Space with another app in front.
    static void admitSameSpaceForeground(const NativeFullscreenSource& source,
                                         const NativeFullscreenCleanupNavigation& navigation, const Snapshot& before,
                                         const Snapshot& after);
    // The source's Space is gone; no window moved between the two snapshots.
    static void admitVanishedSourceSpace(const NativeFullscreenSource& source,
                                         const NativeFullscreenCleanupNavigation& navigation, const Snapshot& before,
                                         const Snapshot& after);
    // The source left full screen at the normalize stage: its Space is gone
    // and its window sits on the navigation's ordinary desktop alone.
    static void admitNormalizedSourceLoss(const NativeFullscreenSource& source,
                                          const NativeFullscreenCleanupNavigation& navigation, const Snapshot& before,
                                          const Snapshot& after);

    static bool membersMatch(const NativeFullscreenSource& source, const Snapshot& snapshot);
    // The display-only counterpart of RetainedNavigationIdentity::validate.
    static FrameBox numericFrame(const NativeFullscreenSource& source, const Snapshot& snapshot, int64_t spaceType,
                                 uint64_t kernelBirth, const std::set<uint64_t>& rawMembership,
                                 const std::vector<RetainedNavigationIdentity::CGRow>& rows);
};

}  // namespace vantoro
