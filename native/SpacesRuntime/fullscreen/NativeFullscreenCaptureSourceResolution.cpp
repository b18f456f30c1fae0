#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"

namespace vantoro {
namespace {

using Diagnostic = NativeFullscreenResolverDiagnostic;
using Check = Diagnostic::Check;
using Site = Diagnostic::Site;
using namespace FullscreenReadValues;

// The display's current Space from two equal route readings.
Space currentSpaceOf(uint32_t display) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const auto first = adapter.mirrorRouteObservation();
    const auto second = adapter.mirrorRouteObservation();
    if (!Diagnostic::check(first == second, Check::routeStable)) unavailable(Site::initialRoute);
    const auto entry = first.current.find(display);
    const auto current =
        Diagnostic::optional(entry == first.current.end() ? std::nullopt : std::optional(entry->second), Check::currentPresent);
    if (!current || !Diagnostic::check(*current != 0, Check::currentPositive)) unavailable(Site::initialRoute);
    const auto listed = std::find_if(first.spaces.begin(), first.spaces.end(),
                                     [&](const Space& space) { return space.id == *current && space.display == display; });
    const auto space =
        Diagnostic::optional(listed == first.spaces.end() ? std::nullopt : std::optional(*listed), Check::spacePresent);
    if (!space) unavailable(Site::initialRoute);
    return *space;
}

bool noticeInFront() {
    const auto front = platform::FrontmostApplication::current();
    return front && NativeCanonicalTransientForeground::systemNotice(front->bundleIdentifier, front->executablePath);
}

// The frontmost process, when it may be the source's.
int32_t foregroundPid() {
    const bool trusted = Diagnostic::check(platform::Accessibility::isProcessTrusted(), Check::axTrusted);
    if (!trusted) unavailable(Site::initialForeground);
    const auto front = platform::FrontmostApplication::current();
    const auto pid = Diagnostic::optional(front ? front->pid : std::nullopt, Check::foregroundPresent);
    const bool usable = pid && Diagnostic::check(*pid > 0, Check::foregroundPositive) &&
                        Diagnostic::check(*pid != selfPid(), Check::foregroundNotSelf);
    if (!usable) unavailable(Site::initialForeground);
    return *pid;
}

bool layerZeroRowOf(const nlohmann::json& rows, uint32_t window, int32_t pid) {
    return std::any_of(rows.begin(), rows.end(), [&](const nlohmann::json& row) { return rowOf(row, window, pid); });
}

// Whether the element is a fullscreen window of `pid` on screen on `space` alone.
bool candidate(const platform::AXUIElement& element, int32_t pid, uint64_t space, const nlohmann::json& rows) {
    const uint32_t number = VTNativeSpaceBridge::windowIdentifier(element);
    if (!Diagnostic::check(number != 0, Check::candidateID)) return false;
    bool fullscreen = false;
    try {
        fullscreen = NativeFullscreenCaptureSource::isFullscreen(element);
    } catch (const NativeFullscreenSourceFailure&) {
        // An unreadable window is simply not a candidate.
    }
    if (!Diagnostic::check(fullscreen, Check::candidateFullscreen)) return false;
    if (!Diagnostic::check(layerZeroRowOf(rows, number, pid), Check::candidateCG)) return false;
    const auto members = Diagnostic::optional(VTNativeSpaceBridge::membership(number), Check::candidateMembersPresent);
    return members && Diagnostic::check(members->size() == 1, Check::candidateMembersSingle) &&
           Diagnostic::check(members->front() == space, Check::candidateMemberExpected);
}

}  // namespace

std::optional<NativeFullscreenSource> NativeFullscreenCaptureSource::captureBeforeAdapt(uint32_t display) {
    const Space current = currentSpaceOf(display);
    if (current.ordinary) return std::nullopt;

    if (noticeInFront()) {
        if (!noticeIdentity()) changed();
        return currentNoticePresentation(display).source;
    }

    const int32_t pid = foregroundPid();
    const uint64_t birth = VTNativeSpaceBridge::processEpoch(pid);
    const nlohmann::json rows = onscreen();
    if (birth == 0) changed();

    const double deadline = uptime() + kScanSeconds;
    std::vector<platform::AXUIElement> candidates;
    for (const auto& element : windows(pid)) {
        if (!Diagnostic::check(uptime() < deadline, Check::deadline)) unavailable(Site::candidateDeadline);
        limitMessaging(element);
        if (candidate(element, pid, current.id, rows)) candidates.push_back(element);
    }
    const bool unique = Diagnostic::check(candidates.size() == 1, Check::uniqueBinding);
    const auto bound = Diagnostic::optional(unique ? std::optional(candidates.front()) : std::nullopt, Check::bindingPresent);
    if (!bound) unavailable(Site::uniqueBinding);

    const NativeFullscreenSource source{Window{VTNativeSpaceBridge::windowIdentifier(*bound), pid, birth}, current.id};
    exactRead(source);
    return source;
}

}  // namespace vantoro
