#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"
#include "native/SpacesRuntime/model/Space.h"
#include "platform/types/Rect.h"

namespace vantoro {

// The read-only looks at the desktop that the CapCut reviews take, each
// answering nothing (or false) where it cannot prove what it reads; each
// review turns that into its own error.
namespace CapCutWindowObservation {

// The pause between two looks that must agree.
inline constexpr std::chrono::milliseconds kObservationSpacing{100};

// The process table answered for this process: a full entry naming its pid.
bool tableAnswers();
// The process-entry query finds no entry for `pid`, twice in a row.
bool processAbsent(int32_t pid);
// The online displays (room for 16): nothing when the list cannot be read,
// is empty or holds more than 15.
std::optional<std::vector<uint32_t>> onlineDisplays();
// `physical` is the main display and mirrors no display.
bool unmirroredMain(uint32_t physical);
// CapCut is still the process the refresh named.
bool sameProcess(const CapCutRefreshIdentity& target);
// The one Space of CapCut's window in a validated two-pass reading through a
// read-only adapter, provided the reading lists that Space; nothing when the
// reading fails or the window is not on exactly one listed Space.
std::optional<Space> soleSpace(const CapCutRefreshIdentity& target);
// The window list of all windows: nothing unless an array of at most 8,192 dictionaries.
std::optional<nlohmann::json> allWindows();
// The bounds of the one row with CapCut's window number and pid; nothing
// when there is not exactly one or its bounds do not read as a rectangle.
std::optional<platform::Rect> boundsIn(const nlohmann::json& rows, const CapCutRefreshIdentity& target);

}  // namespace CapCutWindowObservation
}  // namespace vantoro
