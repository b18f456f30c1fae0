#pragma once

#include <cstdint>
#include <set>

#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

// The route and foreground rules the cleanup navigation and the cleanup
// observations share. Each throws `changed` at its first failing test.
namespace FullscreenCleanupRules {

// Two route observations taken back to back through a read-only adapter.
NativeMirrorRouteReadback readback(uint32_t physical, uint32_t virtualDisplay);
// {physical, virtualDisplay}, or {physical} alone when virtualDisplay is 0.
std::set<uint32_t> admitted(uint32_t physical, uint32_t virtualDisplay);
// Exactly the admitted displays online, none mirroring another.
void requireSplit(const NativeMirrorRouteObservation& route, const std::set<uint32_t>& admitted);

// The navigation's own process is in front, on the navigation's Space,
// which is current on an admitted display; never the login window.
void requireFront(const NativeMirrorRouteObservation& route, const NativeFullscreenCleanupNavigation& navigation,
                  const std::set<uint32_t>& admitted);
// While the source's return is pending: the navigation names the source,
// its fullscreen Space lies on an admitted display with a listed current
// Space, and any ordinary app (never the login window) is in front.
// Returns the display of the navigation's Space.
uint32_t requirePending(const NativeMirrorRouteObservation& route, const NativeFullscreenSource& source,
                        const NativeFullscreenCleanupNavigation& navigation, const std::set<uint32_t>& admitted);
// The frontmost process exists with a readable start time and is not the
// login window.
void requireOrdinaryFront();
// The navigation's Space is a fullscreen Space on an admitted display whose
// current Space is non-zero and listed on it (not necessarily that one).
// Returns that display.
uint32_t requirePendingSpace(const NativeMirrorRouteObservation& route, const NativeFullscreenCleanupNavigation& navigation,
                             const std::set<uint32_t>& admitted);

}  // namespace FullscreenCleanupRules
}  // namespace vantoro
