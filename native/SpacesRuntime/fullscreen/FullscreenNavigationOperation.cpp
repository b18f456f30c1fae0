#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/adapter/DesktopSelectionRequest.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

using Phase = NativeFullscreenPreservationPhase;
constexpr const char* kReturnSnapshotStage = "source-return-navigation-snapshot";

// The selection's reads, wrapped for the return's cleanup report.
template <typename Step>
auto navigationRead(const FullscreenNavigationRequest& request, const Step& step) -> decltype(step()) {
    if (request.cleanupDiagnostics == FullscreenNavigationRequest::CleanupDiagnostics::off) return step();
    try {
        return step();
    } catch (const NativeFullscreenCleanupDiagnostic&) {
        throw;
    } catch (const std::exception& error) {
        throw NativeFullscreenCleanupDiagnostic::wrapping(kReturnSnapshotStage, error);
    }
}

void report(const FullscreenNavigationRequest& request, Phase phase) {
    if (request.diagnose) request.diagnose(phase);
}

}  // namespace

QCoro::Task<void> FullscreenNavigationOperation::run(FullscreenNavigationRequest request) {
    using Case = NativeSpaceFailure::Case;
    bool armed = false;
    report(request, Phase::selectorPreparation);
    DesktopSelectionRequest selection;
    selection.target = request.source.space;
    selection.display = request.display;
    selection.valid = request.valid;
    selection.beforePress = [&request, &armed] {
        NativeSpaceFailure::require(!armed && request.valid() && !request.cancellation.isCancelled(), Case::identityChanged);
        report(request, Phase::prearmRead);
        const RawSpaceObservation fresh = navigationRead(request, request.read);
        report(request, Phase::prearmSnapshot);
        const Snapshot now = navigationRead(request, [&] { return snapshot(fresh, request.source, request.display); });
        report(request, Phase::prearmEquality);
        NativeSpaceFailure::require(now == request.before, Case::identityChanged);
        report(request, Phase::journalArm);
        FullscreenNavigationRecord record = request.record;
        record.phase = FullscreenNavigationRecord::Phase::unknown;
        request.journal->insert(record);
        armed = true;
    };
    selection.diagnose = request.diagnose;
    selection.retaining = request.retaining;
    selection.cancellation = request.cancellation;
    auto selecting = request.adapter->selectExistingDesktop(std::move(selection));
    co_await std::move(selecting);

    report(request, Phase::postselection);
    NativeSpaceFailure::require(armed && request.valid() && !request.cancellation.isCancelled() &&
                                    request.adapter->currentSpace(request.display) == request.source.space,
                                Case::unknown);
    report(request, Phase::postselection);
    const RawSpaceObservation readback = navigationRead(request, request.read);
    report(request, Phase::postselection);
    const Snapshot after = navigationRead(request, [&] { return snapshot(readback, request.source, request.display); });
    NativeSpaceFailure::require(DesktopSelectionIdentity::sameDescriptors(request.before.spaces, after.spaces) &&
                                    DesktopSelectionIdentity::noWindowMoved(request.before, after),
                                Case::identityChanged);
    request.journal->confirm(request.record.id);
    report(request, Phase::completed);
}

Snapshot FullscreenNavigationOperation::snapshot(const RawSpaceObservation& observation, const NativeFullscreenSource& source,
                                                 uint32_t display) {
    if (!observation.twoCompletePasses) throw JournalError(JournalError::Case::invalidProof);
    Snapshot snapshot = FullscreenReadValues::snapshotOf(observation);
    const auto shown = std::count_if(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const Space& space) {
        return space.id == source.space && space.display == display && !space.ordinary;
    });
    NativeSpaceFailure::require(shown == 1, NativeSpaceFailure::Case::identityChanged);
    const auto member = snapshot.membership.find(source.window);
    NativeSpaceFailure::require(member != snapshot.membership.end() && member->second == std::set<uint64_t>{source.space},
                                NativeSpaceFailure::Case::identityChanged);
    return snapshot;
}

std::set<Window> FullscreenNavigationOperation::windowsOnSpaces(const RawSpaceObservation& observation) {
    std::set<Window> windows;
    for (const auto& [window, spaces] : observation.validated()) {
        if (!spaces.empty()) windows.insert(window);
    }
    return windows;
}

void FullscreenNavigationOperation::admitUnmirrored(const NativeMirrorRouteReadback& readback, uint32_t physical,
                                                    uint32_t oldVirtual, const NativeFullscreenSource& source) {
    const auto require = [](bool condition) {
        NativeSpaceFailure::require(condition, NativeSpaceFailure::Case::identityChanged);
    };
    require(physical != 0 && oldVirtual != 0 && physical != oldVirtual);
    require(readback.physical == physical && readback.virtualDisplay == 0 && readback.captured == physical);
    require(readback.first == readback.second);
    const NativeMirrorRouteObservation& seen = readback.first;
    require(seen.online.count(physical) == 1 && seen.online.count(oldVirtual) == 0);
    const auto mirrored = seen.mirrors.find(physical);
    require(mirrored != seen.mirrors.end() && mirrored->second == 0);
    const auto keysOf = [](const auto& map) {
        std::set<uint32_t> keys;
        for (const auto& [display, value] : map) keys.insert(display);
        return keys;
    };
    require(keysOf(seen.mirrors) == seen.online && keysOf(seen.current) == seen.online);
    require(std::none_of(seen.mirrors.begin(), seen.mirrors.end(), [&](const auto& entry) { return entry.second == physical; }));
    require(!seen.spaces.empty() && seen.spaces.size() <= 128);
    std::set<uint64_t> ids;
    for (const Space& space : seen.spaces)
        require(space.id != 0 && ids.insert(space.id).second && seen.online.count(space.display) == 1);
    const auto onPhysical = [&](uint64_t id, auto&& also) {
        return std::any_of(seen.spaces.begin(), seen.spaces.end(),
                           [&](const Space& space) { return space.id == id && space.display == physical && also(space); });
    };
    const auto current = seen.current.find(physical);
    require(current != seen.current.end() && current->second != 0 &&
            onPhysical(current->second, [](const Space&) { return true; }));
    require(onPhysical(source.space, [](const Space& space) { return !space.ordinary; }));
}

}  // namespace vantoro
