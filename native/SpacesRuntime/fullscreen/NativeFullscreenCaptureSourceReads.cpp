#include <algorithm>
#include <set>

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using Diagnostic = NativeFullscreenResolverDiagnostic;
using Check = Diagnostic::Check;
using Site = Diagnostic::Site;
using namespace FullscreenReadValues;

// The window list of every window, shown or not.
nlohmann::json allWindowRows() {
    auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    if (!boundedRows(rows)) changed();
    return std::move(*rows);
}

// The one row of `window` in `rows`; `changed` when there is none or more.
const nlohmann::json& onlyRowOf(const nlohmann::json& rows, uint32_t window) {
    const nlohmann::json* found = nullptr;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) != window) continue;
        if (found) changed();
        found = &row;
    }
    if (!found) changed();
    return *found;
}

// What both exact reads establish before they take the row: the process is
// the source's, its accessibility window is in full screen, and the window
// is on the source's Space alone. Returns the element and the membership.
struct AXProof {
    platform::AXUIElement element;
    std::vector<uint64_t> membership;
};

AXProof proveWindow(const NativeFullscreenSource& source) {
    if (VTNativeSpaceBridge::processEpoch(source.window.pid) != source.window.processEpoch) changed();
    auto element = NativeFullscreenCaptureSource::exactAX(source.window.pid, source.window.id);
    if (!NativeFullscreenCaptureSource::isFullscreen(element)) changed();
    const auto membership = VTNativeSpaceBridge::membership(source.window.id);
    if (!membership || *membership != std::vector<uint64_t>{source.space}) changed();
    return AXProof{std::move(element), *membership};
}

// The same proof read again after the row: membership, process, element and
// its full screen, the original element asked once more.
void proveUnchanged(const NativeFullscreenSource& source, const AXProof& proof, const std::function<void()>& betweenReads) {
    if (VTNativeSpaceBridge::membership(source.window.id) != std::optional(proof.membership)) changed();
    if (VTNativeSpaceBridge::processEpoch(source.window.pid) != source.window.processEpoch) changed();
    betweenReads();
    NativeFullscreenCaptureSource::exactAX(source.window.pid, source.window.id);
    if (!NativeFullscreenCaptureSource::isFullscreen(proof.element)) changed();
}

}  // namespace

std::vector<platform::AXUIElement> NativeFullscreenCaptureSource::windows(int32_t pid) {
    const auto application = platform::Accessibility::createApplication(pid);
    limitMessaging(application);
    auto answer = platform::Accessibility::copyAttributeValue(application, "AXWindows");
    const auto* elements = std::get_if<std::vector<platform::AXUIElement>>(&answer.value);
    const bool read = Diagnostic::check(answer.status == platform::AXError::success, Check::axWindowsRead) &&
                      Diagnostic::check(elements != nullptr, Check::axWindowsArray) &&
                      Diagnostic::check(elements->size() <= kMaximumAXWindows, Check::axWindowsBound);
    if (!read) unavailable(Site::axWindows);
    return *elements;
}

platform::AXUIElement NativeFullscreenCaptureSource::exactAX(int32_t pid, uint32_t windowNumber) {
    const double deadline = uptime() + kScanSeconds;
    std::vector<platform::AXUIElement> matches;
    for (const auto& element : windows(pid)) {
        if (!Diagnostic::check(uptime() < deadline, Check::deadline)) unavailable(Site::exactAXDeadline);
        limitMessaging(element);
        if (VTNativeSpaceBridge::windowIdentifier(element) == windowNumber) matches.push_back(element);
    }
    if (matches.size() > 1) changed();
    if (!Diagnostic::check(matches.size() == 1, Check::exactAXPresent)) unavailable(Site::exactAXMissing);
    const auto& element = matches.front();
    limitMessaging(element);
    int32_t owner = 0;
    if (platform::Accessibility::getPid(element, owner) != platform::AXError::success || owner != pid) changed();
    return element;
}

bool NativeFullscreenCaptureSource::isFullscreen(const platform::AXUIElement& element) {
    const auto answer = platform::Accessibility::copyAttributeValue(element, "AXFullScreen");
    const auto* value = std::get_if<bool>(&answer.value);
    const bool read = Diagnostic::check(answer.status == platform::AXError::success, Check::fullscreenRead) &&
                      Diagnostic::check(!std::holds_alternative<std::monostate>(answer.value), Check::fullscreenPresent) &&
                      Diagnostic::check(value != nullptr, Check::fullscreenBoolean) &&
                      Diagnostic::check(value != nullptr, Check::fullscreenCast);
    if (!read) unavailable(Site::fullscreenAttribute);
    return *value;
}

nlohmann::json NativeFullscreenCaptureSource::onscreen() {
    using platform::WindowServer::kListExcludeDesktopElements;
    using platform::WindowServer::kListOnScreenOnly;
    auto rows = platform::WindowServer::copyWindowInfo(kListOnScreenOnly | kListExcludeDesktopElements, 0);
    const bool dictionaries = rows && rows->is_array() &&
                              std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); });
    const bool listed = Diagnostic::check(dictionaries, Check::onscreenArray) &&
                        Diagnostic::check(rows->size() <= kMaximumRows, Check::onscreenBound);
    if (!listed) unavailable(Site::onscreenRows);
    std::set<uint32_t> numbers;
    bool everyRowNumbered = true;
    bool unique = true;
    for (const auto& row : *rows) {
        const auto number = platform::WindowInfo::number(row);
        if (!number)
            everyRowNumbered = false;
        else if (!numbers.insert(*number).second)
            unique = false;
    }
    const bool identified = Diagnostic::check(everyRowNumbered, Check::cgCount) && Diagnostic::check(unique, Check::cgUnique);
    if (!identified) unavailable(Site::onscreenIdentifiers);
    return std::move(*rows);
}

Rect NativeFullscreenCaptureSource::exactOffscreenRead(const NativeFullscreenSource& source) {
    if (!platform::Accessibility::isProcessTrusted()) changed();
    const AXProof proof = proveWindow(source);
    const nlohmann::json rows = allWindowRows();
    const auto& row = onlyRowOf(rows, source.window.id);
    if (!rowOf(row, source.window.id, source.window.pid)) changed();
    const auto bounds = usableBounds(row);
    if (!bounds) changed();
    proveUnchanged(source, proof, [] {});
    return *bounds;
}

Rect NativeFullscreenCaptureSource::exactBoundRead(const NativeFullscreenSource& source,
                                                   const std::function<bool()>& foregroundMatches) {
    const Window& window = source.window;
    const bool admissible = Diagnostic::check(platform::Accessibility::isProcessTrusted(), Check::axTrusted) && window.id != 0 &&
                            window.processEpoch != 0 && window.pid >= 1 && window.pid != selfPid();
    if (!admissible) changed();
    if (!Diagnostic::check(foregroundMatches(), Check::expectedForegroundEntry)) changed();
    const AXProof proof = proveWindow(source);
    const nlohmann::json rows = onscreen();
    const auto& row = onlyRowOf(rows, window.id);
    const auto shown = platform::WindowInfo::isOnscreen(row);
    if (!rowOf(row, window.id, window.pid) || shown != true) changed();
    const auto bounds = usableBounds(row);
    if (!bounds) changed();
    proveUnchanged(source, proof, [&] {
        if (!Diagnostic::check(foregroundMatches(), Check::expectedForegroundExit)) changed();
    });
    return *bounds;
}

Rect NativeFullscreenCaptureSource::exactRead(const NativeFullscreenSource& source) {
    return exactBoundRead(source, [pid = source.window.pid] { return frontmostIs(pid); });
}

Rect NativeFullscreenCaptureSource::retainedFullscreenFrame(const NativeFullscreenSource& source) {
    return exactOffscreenRead(source);
}

}  // namespace vantoro
