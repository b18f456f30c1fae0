#include "native/App/activelayout/CanvasLayoutReadback.h"

#include <algorithm>
#include <functional>

#include "native/App/activelayout/CanvasWindowList.h"
#include "native/App/activelayout/CanvasWindowMembership.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"

namespace vantoro::CanvasLayoutReadback {

namespace {

using ForegroundMatches = std::function<bool()>;

bool onScreenNumbersMatch(const nlohmann::json& entries, const std::vector<uint32_t>& recorded) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : entries) {
        if (const auto number = platform::WindowInfo::number(entry)) numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers == recorded;
}

bool visibleEntryMatches(const nlohmann::json& entries, const CanvasVisibleGeometry& recorded) {
    const nlohmann::json* found = nullptr;
    for (const auto& entry : entries) {
        if (platform::WindowInfo::number(entry) != recorded.window) continue;
        if (found) return false;
        found = &entry;
    }
    if (!found || platform::WindowInfo::layer(*found) != recorded.layer) return false;
    const auto bounds = platform::WindowInfo::bounds(*found);
    return bounds && CanvasCoordinates::sameRect(*bounds, recorded.cg);
}

bool onScreenWindowsMatch(const ActiveCanvasLayout& layout) {
    const auto rows = CanvasWindowList::read(CanvasWindowList::kOnScreenOptions);
    if (!rows) return false;
    const auto entries = CanvasWindowList::onScreenEntriesOf(*rows, layout.pid);
    if (!onScreenNumbersMatch(entries, layout.visibleWindowIDs)) return false;
    return std::all_of(layout.visibleGeometry.begin(), layout.visibleGeometry.end(),
                       [&](const CanvasVisibleGeometry& recorded) { return visibleEntryMatches(entries, recorded); });
}

bool membershipMatches(const ActiveCanvasLayout& layout, uint64_t epoch) {
    CanvasWindowMembershipProof::Result proof;
    try {
        proof = CanvasWindowMembership::read(layout.pid, epoch, layout.visibleGeometry);
    } catch (const CanvasWindowMembershipProof::Failure&) {
        return false;
    }
    if (proof.windowIDs != layout.knownWindowIDs) return false;
    return std::all_of(layout.examinedFrames.begin(), layout.examinedFrames.end(), [&](const auto& frame) {
        const auto spaces = proof.spacesByWindow.find(frame.window);
        return spaces != proof.spacesByWindow.end() && spaces->second == frame.spaces;
    });
}

bool matchesWith(const ActiveCanvasLayout& layout, uint32_t display, const platform::Rect& viewport,
                 const ForegroundMatches& foregroundMatches) {
    if (platform::DisplayServices::bounds(display) != std::optional<platform::Rect>(viewport)) return false;
    const uint64_t space = VTNativeSpaceBridge::currentSpace(display);
    if (space != layout.space || !foregroundMatches()) return false;
    const uint64_t epoch = NativeSpacesSession::diagnosticProcessEpoch(layout.pid);
    if (epoch != layout.birth || !onScreenWindowsMatch(layout) || !membershipMatches(layout, epoch)) return false;
    if (NativeSpacesSession::diagnosticProcessEpoch(layout.pid) != epoch) return false;
    if (VTNativeSpaceBridge::currentSpace(display) != space) return false;
    return foregroundMatches();
}

bool sourceIsRecorded(const ActiveCanvasLayout& layout, const NativeFullscreenSource& source) {
    return layout.pid == source.window.pid && layout.birth == source.window.processEpoch && layout.window == source.window.id &&
           layout.space == source.space;
}

}  // namespace

bool matches(const ActiveCanvasLayout& layout, uint32_t display, const platform::Rect& viewport) {
    return matchesWith(layout, display, viewport, [&layout] {
        const auto front = platform::FrontmostApplication::current();
        return front && front->pid == layout.pid;
    });
}

bool matchesStartup(const ActiveCanvasLayout& layout, const std::optional<NativeFullscreenSource>& source, uint32_t display,
                    const platform::Rect& viewport) {
    if (!source) return matches(layout, display, viewport);
    if (!sourceIsRecorded(layout, *source)) return false;
    return matchesWith(layout, display, viewport, [&] {
        try {
            return NativeFullscreenCaptureSource::startupNumericMatches(*source, display, layout.startupPresentation);
        } catch (const std::exception&) {
            return false;
        }
    });
}

}  // namespace vantoro::CanvasLayoutReadback
