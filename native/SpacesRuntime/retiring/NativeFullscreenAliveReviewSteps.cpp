#include "native/SpacesRuntime/retiring/NativeFullscreenAliveReviewSteps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/fullscreen/TeardownReceiptRules.h"
#include "native/SpacesRuntime/retiring/TeardownReceiptSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeFullscreenAliveReviewSteps {
namespace {

using Case = JournalError::Case;
using Teardown = NativeFullscreenTeardownJournal;
using Read = NativeFullscreenAliveReview::AliveRead;
using SourceCase = NativeFullscreenSourceFailure::Case;

void require(bool condition, Case failure = Case::invalidProof) { JournalError::require(condition, failure); }

void requireSource(bool condition, SourceCase failure) {
    if (!condition) throw NativeFullscreenSourceFailure(failure);
}

double uptime() { return platform::Clock::current().uptimeSeconds(); }

// Two readings of the route, one right after the other, through an adapter
// that can change nothing; the first when both agree.
NativeMirrorRouteObservation steadyRoute(bool& agreed) {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    NativeMirrorRouteObservation first = adapter.mirrorRouteObservation();
    agreed = adapter.mirrorRouteObservation() == first;
    return first;
}

// The source's own app is in front with the start time the binding recorded.
bool sourceInFront(const Window& window) {
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid == window.pid && VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch;
}

// The display holding the source's fullscreen Space, which must be the
// physical display alone, current and mirroring nothing.
uint32_t sourceDisplay(const NativeMirrorRouteObservation& route, const NativeFullscreenTeardownBinding& binding) {
    const uint32_t physical = binding.physical;
    const uint64_t space = binding.source.space;
    requireSource(physical != 0 && route.online.count(physical) == 1, SourceCase::changed);
    std::set<uint32_t> mirrorKeys;
    std::set<uint32_t> currentKeys;
    for (const auto& [display, mirrored] : route.mirrors) mirrorKeys.insert(display);
    for (const auto& [display, current] : route.current) currentKeys.insert(display);
    requireSource(mirrorKeys == route.online && currentKeys == route.online && route.online == std::set<uint32_t>{physical},
                  SourceCase::changed);
    requireSource(std::all_of(route.mirrors.begin(), route.mirrors.end(), [](const auto& entry) { return entry.second == 0; }),
                  SourceCase::changed);
    const auto found =
        std::find_if(route.spaces.begin(), route.spaces.end(), [&](const Space& candidate) { return candidate.id == space; });
    requireSource(found != route.spaces.end() && !found->ordinary && found->display == physical, SourceCase::changed);
    const auto current = route.current.find(found->display);
    requireSource(current != route.current.end() && current->second == space, SourceCase::changed);
    return found->display;
}

Rect displayBounds(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display);
    requireSource(bounds.has_value(), SourceCase::unavailable);
    const Rect rect{bounds->x, bounds->y, bounds->width, bounds->height};
    requireSource(std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
                      rect.width > 0 && rect.height > 0,
                  SourceCase::unavailable);
    return rect;
}

// The run's navigation journals as the review found them.
struct Navigation {
    std::string forward;
    std::optional<std::string> returned;

    bool operator==(const Navigation&) const = default;

    static Navigation of(const std::filesystem::path& directory, const NativeFullscreenTeardownBinding& binding) {
        return Navigation{Teardown::aliveForward(directory, binding), Teardown::aliveConfirmedReturn(directory, binding)};
    }
};

// A return pin is given exactly when the run has a return journal, and is its digest.
void requireReturnPin(const Navigation& navigation, const std::optional<std::string>& confirmedReturnSHA256) {
    if (!navigation.returned) {
        require(!confirmedReturnSHA256);
        return;
    }
    require(confirmedReturnSHA256 && platform::Sha256::isDigest(*confirmedReturnSHA256) &&
            *confirmedReturnSHA256 == Teardown::digest(*navigation.returned));
}

std::string effectsBytes(const std::filesystem::path& directory) {
    auto bytes = Teardown::read(directory / DurableJournal::kFileName);
    require(bytes.has_value());
    return std::move(*bytes);
}

NativeFullscreenAliveReview reviewOf(const std::string& journalSHA, const NativeFullscreenTeardownBinding& binding,
                                     const std::string& osBuild, const std::string& reviewerSHA, const Navigation& navigation,
                                     const std::string& effects, const std::optional<std::string>& confirmedReturnSHA256,
                                     std::vector<Read> reads) {
    NativeFullscreenAliveReview review;
    review.format = 1;
    review.originalJournalSHA256 = journalSHA;
    review.binding = binding;
    review.disposition = navigation.returned ? "final-observed-after-confirmed-source-return" : "final-observed-no-selection";
    review.originalRunVerified = false;
    review.selectionIssued = false;
    review.reviewerOSBuild = osBuild;
    review.reviewerSourceSHA256 = reviewerSHA;
    review.forwardSHA256 = Teardown::digest(navigation.forward);
    review.effectsSHA256 = Teardown::digest(effects);
    review.confirmedReturnSHA256 = confirmedReturnSHA256;
    review.reads = std::move(reads);
    return review;
}

}  // namespace

Read observe(const NativeFullscreenTeardownBinding& binding, double deadline) {
    require(uptime() < deadline, Case::bound);
    const Window& window = binding.source.window;
    bool agreed = false;
    const NativeMirrorRouteObservation topology = steadyRoute(agreed);
    require(agreed && topology.online == std::set<uint32_t>{binding.physical});
    const auto mode = platform::DisplayServices::currentMode(binding.physical);
    require(mode.has_value());
    require(sourceInFront(window));

    const NativeMirrorRouteObservation later = steadyRoute(agreed);
    requireSource(agreed, SourceCase::changed);
    const uint32_t display = sourceDisplay(later, binding);
    const Rect frame = NativeFullscreenCaptureSource::exactRead(binding.source);
    const Rect viewport = displayBounds(display);
    require(uptime() < deadline && sourceInFront(window));

    Read read;
    read.sampledAtUptime = uptime();
    read.source = binding.source;
    read.frame = frame;
    read.viewport = viewport;
    read.mode =
        NativeFullscreenOriginalMode{mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight, mode->modeID};
    read.topology = topology;
    read.foregroundPID = window.pid;
    read.foregroundEpoch = window.processEpoch;
    return read;
}

QCoro::Task<void> reviewConfirmedReleasedAliveSource(std::filesystem::path directory, std::string originalJournalSHA256,
                                                     std::string originalSourceSHA256, std::string reviewerSourceSHA256,
                                                     std::optional<std::string> confirmedReturnSHA256,
                                                     platform::CancellationToken cancellation) {
    TeardownReceiptSteps::requireRunDirectory(directory);
    SpaceWriterLock lock;
    lock.acquire(directory, false,
                 WriterLockReviewPin{WriterLockReviewPin::Kind::reviewingConfirmedDisplay, originalJournalSHA256});

    require(!Teardown::read(directory / Teardown::kAliveReviewName), Case::recoveryOnly);
    require(!Teardown::read(directory / Teardown::kReleaseRetirementName), Case::recoveryOnly);
    const auto pinned = Teardown::read(directory / Teardown::kFileName);
    require(pinned && Teardown::digest(*pinned) == originalJournalSHA256, Case::recoveryOnly);
    const Teardown::Ledger ledger = Teardown::decode(*pinned);
    Teardown::requireConfirmedRelease(ledger);
    const auto& binding = ledger.binding;
    const auto host = TeardownReceiptSteps::requireHostPins(binding, originalSourceSHA256, reviewerSourceSHA256);
    TeardownReceiptRules::requireNoRecordedEffects(directory);
    const std::string effects = effectsBytes(directory);
    const Navigation navigation = Navigation::of(directory, binding);
    requireReturnPin(navigation, confirmedReturnSHA256);

    auto sampling = TeardownReceiptSteps::sampleThrice([&](double deadline) { return observe(binding, deadline); }, cancellation);
    std::vector<Read> reads = co_await sampling;
    const auto review = reviewOf(originalJournalSHA256, binding, host.osBuild, reviewerSourceSHA256, navigation, effects,
                                 confirmedReturnSHA256, std::move(reads));

    TeardownReceiptSteps::requireJournalUnchanged(directory, *pinned, Case::invalidProof);
    require(Navigation::of(directory, binding) == navigation);
    require(effectsBytes(directory) == effects);
    TeardownReceiptSteps::requireSameReviewer(reviewerSourceSHA256);
    Teardown::validateAliveValue(review, binding);
    // A record the readers would refuse for its size is never written: it
    // would hold the run for good.
    TeardownReceiptSteps::createReceipt(directory / Teardown::kAliveReviewName, platform::JsonWriter::write(review.toJson()));

    TeardownReceiptSteps::requireJournalUnchanged(directory, *pinned, Case::durability);
    Teardown::validateAliveReview(directory, *pinned, ledger);
}

}  // namespace vantoro::NativeFullscreenAliveReviewSteps
