#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// The compatibility apps: the creative apps the system treats specially
// wherever it moves windows or changes the foreground.
namespace NativeCapCutCanvasPlan {

// CapCut counts only at its exact executable in /Applications; the others
// (a fixed set of bundle identifiers, and any starting "com.adobe.Premiere")
// only when their executable lies inside an application bundle under
// /Applications/ with no "/../" in its path. False without a bundle
// identifier or an executable path.
bool isCompatibilityApp(const std::optional<std::string>& bundle, const std::optional<std::string>& executable);
// The same test of the running application with that pid, by the bundle
// identifier and executable it reports; false when none runs with it.
bool isCompatibilityApp(int32_t pid);
// CapCut itself, at its exact executable in /Applications: the one
// compatibility app whose native full screen is refreshed.
bool isCapCut(const std::optional<std::string>& bundle, const std::optional<std::string>& executable);

}  // namespace NativeCapCutCanvasPlan
}  // namespace vantoro
