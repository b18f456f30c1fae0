#include <algorithm>
#include <map>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"

namespace vantoro {
namespace {

using Owner = NativeTransientFullscreenOwner;
using namespace FullscreenReadValues;

// Two equal route readings whose current Space of `display` is a listed
// fullscreen Space of that display.
NativeMirrorRouteObservation fullscreenRoute(uint32_t display) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    auto first = adapter.mirrorRouteObservation();
    const auto second = adapter.mirrorRouteObservation();
    const auto current = first.current.find(display);
    if (!(first == second) || current == first.current.end()) changed();
    const bool fullscreenSpace = std::any_of(first.spaces.begin(), first.spaces.end(), [&](const Space& space) {
        return space.id == current->second && space.display == display && !space.ordinary;
    });
    if (!fullscreenSpace) changed();
    return first;
}

// The windows at layer 0 on the display's current Space, other than the
// notice's own.
std::set<Window> census(const Rect& display, uint64_t current, int32_t noticePid, const nlohmann::json& rows, double deadline) {
    std::set<Window> windows;
    for (const auto& row : rows) {
        if (uptime() >= deadline) unavailable();
        if (platform::WindowInfo::layer(row) != 0) continue;
        const auto number = platform::WindowInfo::number(row);
        const auto pid = platform::WindowInfo::ownerPid(row);
        const auto bounds = usableBounds(row);
        if (!number || !pid || !bounds) unavailable();
        if (!intersects(*bounds, display) || *pid == noticePid) continue;
        if (*pid < 1) unavailable();
        const auto members = VTNativeSpaceBridge::membership(*number);
        if (!members) unavailable();
        if (std::find(members->begin(), members->end(), current) == members->end()) continue;
        if (*pid == selfPid() || members->size() > 1) changed();
        const uint64_t birth = VTNativeSpaceBridge::processEpoch(*pid);
        if (birth == 0) changed();
        windows.insert(Window{*number, *pid, birth});
    }
    return windows;
}

// What one proof of the presentation keeps: the last sample and, per
// process, each window's fullscreen answer on that sample's Space.
class PresentationProof {
public:
    PresentationProof(uint32_t display, const platform::CancellationToken& cancellation)
        : display_(display), deadline_(uptime() + NativeFullscreenCaptureSource::kScanSeconds), cancellation_(cancellation) {}

    Owner::Sample sample() {
        last_ = NativeFullscreenCaptureSource::noticeSample(display_, deadline_, cancellation_);
        answers_.clear();
        return *last_;
    }

    Owner::FullscreenAnswer isFullscreen(const Window& window) {
        if (cancellation_.isCancelled() || uptime() >= deadline_ ||
            VTNativeSpaceBridge::processEpoch(window.pid) != window.processEpoch || !last_) {
            changed();
        }
        auto entry = answers_.find(window.pid);
        if (entry == answers_.end()) entry = answers_.emplace(window.pid, answersOf(window)).first;
        const auto answer = entry->second.find(window.id);
        if (answer == entry->second.end()) return std::nullopt;
        return answer->second;
    }

    void confirm(const Window& window, const Owner::Notice& notice) {
        if (!last_) changed();
        NativeFullscreenCaptureSource::exactBoundRead(NativeFullscreenSource{window, last_->current}, [&] {
            const auto now = NativeFullscreenCaptureSource::noticeIdentity();
            return now && *now == notice;
        });
        if (uptime() >= deadline_) unavailable();
    }

    const std::optional<Owner::Sample>& last() const { return last_; }

private:
    // The fullscreen answer of each of the process's windows on the sample's Space.
    std::map<uint32_t, bool> answersOf(const Window& window) {
        std::map<uint32_t, bool> answers;
        for (const auto& element : NativeFullscreenCaptureSource::windows(window.pid)) {
            if (uptime() >= deadline_) unavailable();
            limitMessaging(element);
            const uint32_t number = VTNativeSpaceBridge::windowIdentifier(element);
            if (number == 0) unavailable();
            const auto members = VTNativeSpaceBridge::membership(number);
            if (!members) unavailable();
            if (std::find(members->begin(), members->end(), last_->current) == members->end()) continue;
            if (members->size() > 1 || answers.count(number) == 1) changed();
            const bool fullscreen = NativeFullscreenCaptureSource::isFullscreen(element);
            if (fullscreen && last_->candidates.count(Window{number, window.pid, window.processEpoch}) == 0) changed();
            answers[number] = fullscreen;
        }
        if (VTNativeSpaceBridge::processEpoch(window.pid) != window.processEpoch) changed();
        return answers;
    }

    uint32_t display_;
    double deadline_;
    platform::CancellationToken cancellation_;
    std::optional<Owner::Sample> last_;
    std::map<int32_t, std::map<uint32_t, bool>> answers_;
};

}  // namespace

std::optional<Owner::Notice> NativeFullscreenCaptureSource::noticeIdentity() {
    const auto front = platform::FrontmostApplication::current();
    if (!front || !NativeCanonicalTransientForeground::systemNotice(front->bundleIdentifier, front->executablePath)) {
        return std::nullopt;
    }
    // The same app asked again, by its process.
    const int32_t pid = front->pid.value_or(0);
    const uint64_t birth = VTNativeSpaceBridge::processEpoch(pid);
    const auto again = pid > 0 ? platform::RunningApplication::withPid(pid) : std::nullopt;
    if (!again) return std::nullopt;
    const Owner::Notice notice{pid, birth, again->bundleIdentifier, again->executablePath};
    if (pid < 1 || birth == 0 || pid == selfPid() ||
        !NativeCanonicalTransientForeground::systemNotice(notice.bundle, notice.executable)) {
        return std::nullopt;
    }
    return notice;
}

Owner::Sample NativeFullscreenCaptureSource::noticeSample(uint32_t display, double deadline,
                                                          const platform::CancellationToken& cancellation) {
    if (cancellation.isCancelled() || !platform::Accessibility::isProcessTrusted() || uptime() >= deadline) unavailable();
    const auto notice = noticeIdentity();
    if (!notice) unavailable();
    auto route = fullscreenRoute(display);
    const uint64_t current = route.current.at(display);
    const auto bounds = usableDisplayBounds(display);
    const nlohmann::json rows = onscreen();
    if (!bounds) unavailable();
    auto windows = census(*bounds, current, notice->pid, rows, deadline);
    if (noticeIdentity() != notice) changed();
    // A deadline found passed only now means the sample took too long to be
    // trusted as one moment.
    if (uptime() >= deadline) changed();
    return Owner::Sample{*notice, display, current, std::move(route), windows, windows};
}

NativeFullscreenStartupPresentation NativeFullscreenCaptureSource::currentNoticePresentation(
    uint32_t display, const platform::CancellationToken& cancellation) {
    PresentationProof proof(display, cancellation);
    const auto source =
        Owner::read([&] { return proof.sample(); }, [&](const Window& window) { return proof.isFullscreen(window); },
                    [&](const Window& window, const Owner::Notice& notice) { proof.confirm(window, notice); });
    if (!proof.last()) unavailable();
    return NativeFullscreenStartupPresentation{source, *proof.last()};
}

}  // namespace vantoro
