#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// The window server's functions under their older names ("CGS..."), looked
// up by name in the running process on every call, as some callers must
// find them; nothing is kept, so any thread may call them.
namespace VTLegacyWindowServer {

// Both functions the Space list of a window needs resolve.
bool available();
// The window server reports the window as not ordered in; false when a
// function cannot be found or the window server does not answer.
bool orderedOut(uint32_t window);
// Whether the window belongs to some Space (the Space list for its number,
// selector mask 7, is not empty); nothing when a function cannot be found.
std::optional<bool> onSomeSpace(uint32_t window);

}  // namespace VTLegacyWindowServer
}  // namespace vantoro
