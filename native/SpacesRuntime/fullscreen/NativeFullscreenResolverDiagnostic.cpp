#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"

#include <algorithm>
#include <cmath>

namespace vantoro {
namespace {

using Check = NativeFullscreenResolverDiagnostic::Check;
using Count = NativeFullscreenResolverDiagnostic::Count;
using Site = NativeFullscreenResolverDiagnostic::Site;

constexpr int64_t kMaximumUnavailable = 40;
constexpr double kLargestField = 8192;

constexpr std::array<std::string_view, NativeFullscreenResolverDiagnostic::kCheckCount> kCheckNames = {
    "resolverAXWindowsRead",
    "resolverAXWindowsArray",
    "resolverAXWindowsBound",
    "resolverDeadline",
    "resolverExactAXPresent",
    "resolverOnscreenArray",
    "resolverOnscreenBound",
    "resolverCGCount",
    "resolverCGUnique",
    "resolverFullscreenRead",
    "resolverFullscreenPresent",
    "resolverFullscreenBoolean",
    "resolverFullscreenCast",
    "resolverAXTrusted",
    "resolverForegroundPresent",
    "resolverForegroundPositive",
    "resolverForegroundNotSelf",
    "resolverExpectedForegroundEntry",
    "resolverExpectedForegroundExit",
    "resolverRouteStable",
    "resolverCurrentPresent",
    "resolverCurrentPositive",
    "resolverSpacePresent",
    "resolverCandidateID",
    "resolverCandidateFullscreen",
    "resolverCandidateCG",
    "resolverCandidateMembersPresent",
    "resolverCandidateMembersSingle",
    "resolverCandidateMemberExpected",
    "resolverUniqueBinding",
    "resolverBindingPresent",
};

struct CountField {
    std::string_view name;
    double largest;
};
constexpr std::array<CountField, 3> kCounts = {{
    {"resolverAXWindowCount", 512},
    {"resolverOnscreenCount", 8192},
    {"resolverCandidateCount", 512},
}};

constexpr std::array<Site, 10> kSites = {
    Site::axWindows,           Site::exactAXDeadline, Site::exactAXMissing,    Site::onscreenRows,      Site::onscreenIdentifiers,
    Site::fullscreenAttribute, Site::initialRoute,    Site::initialForeground, Site::candidateDeadline, Site::uniqueBinding};

struct CleanupState {
    int64_t phase = 0;
    int64_t site = 0;
    int64_t check = 0;
    int64_t unavailableCount = 0;
};

CleanupState& state() {
    static CleanupState cleanup;
    return cleanup;
}

bool recording() { return state().phase >= 1; }

// A whole number in the range every resolver field shares.
bool admissibleNumber(double value) {
    return std::isfinite(value) && std::round(value) == value && value >= -1 && value <= kLargestField;
}

}  // namespace

std::optional<Site> NativeFullscreenResolverDiagnostic::site(int64_t rawValue) {
    const auto found =
        std::find_if(kSites.begin(), kSites.end(), [&](Site site) { return static_cast<int64_t>(site) == rawValue; });
    if (found == kSites.end()) return std::nullopt;
    return *found;
}

std::string_view NativeFullscreenResolverDiagnostic::name(Check check) { return kCheckNames.at(static_cast<size_t>(check)); }

std::string_view NativeFullscreenResolverDiagnostic::name(Count count) { return kCounts.at(static_cast<size_t>(count)).name; }

bool NativeFullscreenResolverDiagnostic::check(bool condition, Check check) {
    if (recording() && !condition) state().check = number(check);
    return condition;
}

void NativeFullscreenResolverDiagnostic::unavailable(Site site) {
    if (!recording()) return;
    state().site = static_cast<int64_t>(site);
    state().unavailableCount = std::min(state().unavailableCount + 1, kMaximumUnavailable);
}

void NativeFullscreenResolverDiagnostic::count(int64_t, Count) {}
void NativeFullscreenResolverDiagnostic::succeeded() {}
void NativeFullscreenResolverDiagnostic::reset() {}
void NativeFullscreenResolverDiagnostic::begin(int64_t) {}
void NativeFullscreenResolverDiagnostic::end() {}
std::optional<std::map<std::string, int64_t>> NativeFullscreenResolverDiagnostic::failureFields() { return std::nullopt; }

void NativeFullscreenResolverDiagnostic::beginCleanup(int64_t phase) {
    state().phase = phase >= 1 && phase <= 3 ? phase : 0;
    state().site = 0;
    state().check = 0;
}

void NativeFullscreenResolverDiagnostic::endCleanup() { state().phase = 0; }

void NativeFullscreenResolverDiagnostic::resetCleanup() { state() = CleanupState{}; }

std::map<std::string, int64_t> NativeFullscreenResolverDiagnostic::cleanupFields() {
    std::map<std::string, int64_t> fields{{"cleanupPhase", state().phase},
                                          {"cleanupAXUnavailableCount", std::min(state().unavailableCount, kMaximumUnavailable)}};
    if (state().site > 0) fields["cleanupAXSite"] = state().site;
    if (state().check > 0) fields["cleanupAXCheck"] = state().check;
    return fields;
}

std::set<std::string> NativeFullscreenResolverDiagnostic::fieldNames() {
    std::set<std::string> names{"resolverCall", "resolverSite", "resolverReason"};
    for (const auto& count : kCounts) names.emplace(count.name);
    for (const auto name : kCheckNames) names.emplace(name);
    return names;
}

bool NativeFullscreenResolverDiagnostic::validField(std::string_view name, double value) {
    if (!admissibleNumber(value)) return false;
    if (name == "resolverCall") return value == 1 || value == 2;
    if (name == "resolverSite") return site(static_cast<int64_t>(value)).has_value();
    if (name == "resolverReason") return value == 1;
    for (const auto& count : kCounts) {
        if (name == count.name) return value <= count.largest;
    }
    if (std::find(kCheckNames.begin(), kCheckNames.end(), name) != kCheckNames.end()) return value <= 1;
    return false;
}

}  // namespace vantoro
