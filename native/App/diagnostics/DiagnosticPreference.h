#pragma once

#include "platform/files/UserDefaults.h"

namespace vantoro {

// The one numeric-diagnostics switch: on until the diagnostics checkbox
// writes it, then whatever it wrote. Every producer asks at the moment it
// acts, so switching it takes effect at once.
namespace DiagnosticPreference {

inline constexpr const char* key = "vantoro.numericDiagnostics.enabled.v1";

bool enabled(const platform::UserDefaults& defaults);
// What the checkbox writes; nothing else writes the switch.
void store(platform::UserDefaults& defaults, bool on);

}  // namespace DiagnosticPreference
}  // namespace vantoro
