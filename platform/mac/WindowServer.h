#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/types/AXUIElement.h"
#include "platform/mac/BridgedMoveOperation.h"
#include "platform/types/WindowIterator.h"
#include "platform/mac/WindowQuery.h"

namespace vantoro::platform {

// The window server: its private Spaces functions (opened from the private
// framework and resolved by name at run time) and its public window list,
// answered by the simulated Mac. The values it hands out as property lists
// (arrays, dictionaries, numbers, strings) are JSON values here.
//
// Each call is one call of the simulated operation named beside it. A "fail"
// rule gives the failed answer named there (an error code is the rule's
// integer value, 1000 without one), a "fail" rule whose value is "exception"
// raises PlatformException, a "return" rule answers its value (JSON) without
// any effect on the machine, and a "mutate" rule changes the machine first.
namespace WindowServer {

inline constexpr const char* kFrameworkPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
// The window list options: every window, or only those on screen.
inline constexpr uint32_t kListAll = 0;
inline constexpr uint32_t kListOnScreenOnly = 1;
// Added to either: leave out the desktop's own elements.
inline constexpr uint32_t kListExcludeDesktopElements = 16;
// The window-server error codes the simulated machine answers.
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFailure = 1000;
inline constexpr int32_t kIllegalArgument = 1001;

// Opens the framework at `path` with the dynamic loader: false when it cannot
// be opened (the machine has no such framework).
bool openFramework(const std::string& path);
// Whether the private function `name` resolves, in the opened framework or in
// the whole process.
bool resolves(const std::string& name);

// "mainConnection": this process's connection id.
int32_t mainConnectionID();
// "managedDisplaySpaces": one dictionary per display ("Display Identifier"
// its UUID, "Spaces" its Spaces in order, each with "ManagedSpaceID", "id64"
// and "type": 0 for a desktop, 4 for a fullscreen Space, which also names its
// owner's "pid", "Current Space"); a failure is nothing.
std::optional<nlohmann::json> copyManagedDisplaySpaces(int32_t connection);
// "spacesForWindows": the ids of the Spaces the listed windows are on (the
// selector mask is passed through); a failure is nothing.
std::optional<nlohmann::json> copySpacesForWindows(int32_t connection, int32_t mask, const std::vector<uint32_t>& windows);
// "spaceType": 0 for a desktop (and a Space it does not know), 4 for a
// fullscreen Space; a failure is the rule's value.
int32_t spaceGetType(int32_t connection, uint64_t space);
// "spaceCompatID": the compatibility id tagged on the Space, 0 when untagged
// or unknown; a failure is the rule's value.
int32_t spaceGetCompatID(int32_t connection, uint64_t space);
// "setSpaceCompatID": tags the Space; an error code.
int32_t spaceSetCompatID(int32_t connection, uint64_t space, int32_t compatID);
// "setWindowListWorkspace": moves the windows to the Space tagged with the
// compatibility id `workspace`; kIllegalArgument when no Space carries it.
int32_t setWindowListWorkspace(int32_t connection, const std::vector<uint32_t>& windows, int32_t workspace);
// "currentSpace": the current Space of the display with that UUID, 0 when unknown.
uint64_t managedDisplayGetCurrentSpace(int32_t connection, const std::string& displayUUID);

// "windowQuery": the asked windows the server knows with their tag words; a
// "return" value is an array of {"window", "tags"}.
std::optional<WindowQuery> windowQueryWindows(int32_t connection, const std::vector<uint32_t>& windows);
// "windowQueryIterator": an iterator over a query's windows.
std::optional<WindowIterator> windowQueryResultCopyWindows(const WindowQuery& query);

// "bridgedMoveClass": the type encoding of each instance operation of the
// private class "SLSBridgedMoveWindowsToManagedSpaceOperation" by selector;
// nothing when the machine has no such class.
std::optional<std::map<std::string, std::string>> bridgedMoveClass();
// "bridgedMoveCreate": an instance for the windows and the target Space;
// nullptr on failure.
std::unique_ptr<BridgedMoveOperation> newBridgedMoveOperation(const std::vector<uint32_t>& windows, uint64_t space);

// "axElementWindow": the number of the window an accessibility element
// stands for; an accessibility error code (AXError::invalidUIElement for an
// element whose window or process is gone, AXError::illegalArgument for an
// element that is not a window, such as the Finder's desktop).
int32_t axUIElementGetWindow(const AXUIElement& element, uint32_t& window);

// "windowOrderedIn": whether the window server draws the window (its app
// has not ordered it out, minimized it or hidden itself); nothing for a
// window it does not know. A "return" rule answers a Boolean (else nothing).
std::optional<bool> windowIsOrderedIn(int32_t connection, uint32_t window);

// "windowList" (kListAll) or "onScreenWindowList" (with kListOnScreenOnly): one
// dictionary per window, front to back, with "kCGWindowNumber",
// "kCGWindowOwnerPID", "kCGWindowLayer", "kCGWindowBounds" ({"X", "Y",
// "Width", "Height"}), the owner's name as "kCGWindowOwnerName" and, for a
// window on screen, "kCGWindowIsOnscreen"; a failure is nothing.
std::optional<nlohmann::json> copyWindowInfo(uint32_t option, uint32_t relativeToWindow);

}  // namespace WindowServer
}  // namespace vantoro::platform
