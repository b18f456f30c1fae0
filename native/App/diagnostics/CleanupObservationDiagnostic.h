#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// The numbers the capture stop records about a fullscreen cleanup: eight
// geometry values and five small integers, shared by the failure records,
// the local export and the reports.
namespace CleanupObservationDiagnostic {

struct IntegerRange {
    const char* name;
    int64_t lowest;
    int64_t highest;
};

inline constexpr double geometryLimit = 1'000'000;
inline constexpr std::array<const char*, 8> geometry{"cleanupFrameX",        "cleanupFrameY",        "cleanupFrameWidth",
                                                     "cleanupFrameHeight",   "cleanupViewportX",     "cleanupViewportY",
                                                     "cleanupViewportWidth", "cleanupViewportHeight"};
// "cleanupAXCheck" runs up to the number of checks of the fullscreen resolver diagnostic.
inline constexpr std::array<IntegerRange, 5> integers{{{"cleanupPhase", 1, 3},
                                                       {"cleanupAXSite", 1, 6},
                                                       {"cleanupAXCheck", 1, 31},
                                                       {"cleanupAXUnavailableCount", 0, 40},
                                                       {"cleanupFrameObserved", 0, 1}}};

// The thirteen names.
const std::set<std::string>& fields();
// Whether every member of `values` named in `fields()` is a finite number,
// not a boolean: a whole number inside its range for an integer name, of
// magnitude at most geometryLimit for a geometry name. Other names are not
// looked at.
bool validFields(const nlohmann::json& values);

}  // namespace CleanupObservationDiagnostic
}  // namespace vantoro
