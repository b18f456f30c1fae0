// The fullscreen source's way back at capture stop: the plan taken while the
// displays still mirror, and the one journaled selection that makes the
// source's Space current on the physical display once the private display
// is gone.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <set>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"
#include "native/SpacesRuntime/fullscreen/FullscreenStopPlan.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Failure = NativeSpaceFailure::Case;
using Nav = FullscreenNavigationJournal;

// The return, Mission Control included, finishes within this; the deadline
// is the restore's own and leaves the session's unchanged.
constexpr double kReturnSeconds = 10;

LocalSpaceAuthority localOf(const Authority& authority) { return {authority.generation, authority.inputEpoch}; }

bool sameAuthority(const Authority& read, const LocalSpaceAuthority& local) { return read.leaseValid && localOf(read) == local; }

// `step` with its failure reported as the cleanup stage `stage`; a cleanup
// diagnostic of its own passes unchanged.
template <typename Step>
auto atStage(const char* stage, const Step& step) -> decltype(step()) {
    try {
        return step();
    } catch (const NativeFullscreenCleanupDiagnostic&) {
        throw;
    } catch (const std::exception& error) {
        throw NativeFullscreenCleanupDiagnostic::wrapping(stage, error);
    }
}

bool usableBounds(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display);
    return bounds && std::isfinite(bounds->x) && std::isfinite(bounds->y) && std::isfinite(bounds->width) &&
           std::isfinite(bounds->height) && bounds->width > 0 && bounds->height > 0;
}

// The token's preservation as its confirmed record and the route still show it.
bool tokenStillHolds(const NativeSpaceAdapter& adapter, const std::filesystem::path& run,
                     const NativeFullscreenNavigationToken& token) {
    const Nav navigation(run, Nav::kNavigationFile);
    const auto readback = adapter.mirrorRouteReadback(token.physical, token.virtualDisplay, token.captured);
    if (NativeMirrorDisplayRoute::resolve(token.physical, token.virtualDisplay, token.captured, readback.first, readback.second,
                                          token.virtualDisplay) != token.virtualDisplay) {
        return false;
    }
    const NativeMirrorRouteObservation& seen = readback.first;
    const auto current = seen.current.find(token.virtualDisplay);
    const bool shown = current != seen.current.end() && current->second == token.source.space &&
                       std::any_of(seen.spaces.begin(), seen.spaces.end(), [&](const Space& space) {
                           return space.id == token.source.space && space.display == token.virtualDisplay && !space.ordinary;
                       });
    if (!shown) return false;
    NativeFullscreenCaptureSource::exactRead(token.source);
    if (!usableBounds(token.captured)) return false;
    return FullscreenStopPlan::canDiscard(token, navigation.ledger().records, {});
}

}  // namespace

std::optional<NativeFullscreenReturnPlan> NativeSpacesSession::captureFullscreenReturn(
    const NativeFullscreenNavigationToken& token, const AuthorityRead& authority) const {
    try {
        requireLiveDisplayOwner();
        const Authority first = authority();
        if (fullscreenNavigationHeld() || !tokenStillHolds(*adapter_, directory_, token)) return std::nullopt;
        if (authority() != first) return std::nullopt;
        return NativeFullscreenReturnPlan{token.source,         token,         localOf(first), token.physical,
                                          token.virtualDisplay, token.captured};
    } catch (const std::exception&) {
        // Any doubt means no return is attempted; the token stays with the capture.
        return std::nullopt;
    }
}

std::optional<NativeFullscreenReturnPlan> NativeSpacesSession::captureInterruptedFullscreenReturn(
    const NativeFullscreenAdaptationPreparation& preparation, uint32_t physical, uint32_t virtualDisplay, uint32_t captured,
    const AuthorityRead& authority) {
    requireLiveDisplayOwner();
    activity_.refuseWhileRunning(Failure::cancelled);
    if (fullscreenNavigationHeld()) {
        awaitingReview_ = true;
        throw JournalError(JournalError::Case::recoveryOnly);
    }
    const Authority first = authority();
    if (first.inputEpoch != preparation.inputEpoch) return std::nullopt;
    const auto readback = adapter_->mirrorRouteReadback(physical, virtualDisplay, captured);
    const RawSpaceObservation observed = adapter_->rawObservation({});
    NativeSpaceFailure::require(authority() == first, Failure::cancelled);
    preparation.validated();
    NativeSpaceFailure::require(
        preparation.physical == physical && virtualDisplay != 0 && virtualDisplay != physical && captured == virtualDisplay,
        Failure::identityChanged);
    NativeSpaceFailure::require(NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, virtualDisplay, readback.first,
                                                                  readback.second, virtualDisplay) == virtualDisplay,
                                Failure::identityChanged);
    FullscreenNavigationOperation::snapshot(observed, preparation.source, virtualDisplay);
    return NativeFullscreenReturnPlan{preparation.source,   preparation,    localOf(first),
                                      preparation.physical, virtualDisplay, virtualDisplay};
}

QCoro::Task<void> NativeSpacesSession::restoreFullscreenSource(NativeFullscreenReturnPlan plan, uint32_t physical,
                                                               AuthorityRead authority,
                                                               const NativeFullscreenTeardownJournal* underDisplayTeardown,
                                                               platform::CancellationToken cancellation) {
    requireLiveDisplayOwner();
    NativeSpaceFailure::require(!activity_.running && physical == plan.physical && sameAuthority(authority(), plan.local),
                                Failure::cancelled);
    if (fullscreenNavigationHeld()) {
        awaitingReview_ = true;
        throw JournalError(JournalError::Case::recoveryOnly);
    }
    adapter_->requireEffects();
    const Authority current = authority();
    if (underDisplayTeardown) {
        atStage("source-return-admission", [&] {
            underDisplayTeardown->admitSourceReturn(plan.source, physical, plan.virtualDisplay, current.generation,
                                                    current.inputEpoch);
        });
    }
    // Under a teardown its journal holds the writer lock for the whole call.
    auto operation = std::make_unique<SessionOperation>(
        activity_, directory_,
        underDisplayTeardown ? SessionOperation::WriterLock::notTaken : SessionOperation::WriterLock::siblingsSettled,
        std::nullopt);
    std::exception_ptr failed;
    try {
        const double deadline = platform::Clock::current().uptimeSeconds() + kReturnSeconds;
        const auto valid = [&] {
            return !cancellation.isCancelled() && platform::Clock::current().uptimeSeconds() < deadline &&
                   sameAuthority(authority(), plan.local);
        };
        const NativeMirrorRouteReadback route =
            atStage("source-return-route-read", [&] { return adapter_->mirrorRouteReadback(physical, 0, physical); });
        atStage("source-return-route-admission",
                [&] { FullscreenNavigationOperation::admitUnmirrored(route, physical, plan.virtualDisplay, plan.source); });
        NativeSpaceFailure::require(valid(), Failure::cancelled);
        Nav journal(directory_, Nav::kReturnFile);
        // A return is made at most once per run.
        JournalError::require(journal.ledger().records.empty(), JournalError::Case::recoveryOnly);

        NativeSpaceFailure::require(valid() && physical != 0 && plan.virtualDisplay != 0 && physical != plan.virtualDisplay &&
                                        plan.captured == plan.virtualDisplay,
                                    Failure::cancelled);
        std::set<Window> retained;
        const auto read = [this, &retained] {
            RawSpaceObservation observation = adapter_->fullscreenCleanupRawObservation(retained);
            if (retained.empty()) retained = FullscreenNavigationOperation::windowsOnSpaces(observation);
            return observation;
        };
        const Snapshot before = atStage("source-return-navigation-snapshot", [&] {
            const RawSpaceObservation observed = read();
            return FullscreenNavigationOperation::snapshot(observed, plan.source, physical);
        });

        FullscreenNavigationRecord record;
        record.id = platform::Uuid::random();
        record.window = plan.source.window;
        record.space = plan.source.space;
        record.display = physical;
        record.generation = plan.local.generation;
        record.inputEpoch = plan.local.inputEpoch;
        record.physical = physical;
        record.virtualDisplay = plan.virtualDisplay;
        record.captured = plan.virtualDisplay;
        record.before = before;
        record.adaptationOrdinal = 0;
        if (const auto* interrupted = plan.interrupted()) record.adaptationOrigin = interrupted->origin();
        if (adapter_->currentSpace(physical) == plan.source.space) {
            NativeSpaceFailure::require(valid(), Failure::cancelled);
            record.phase = FullscreenNavigationRecord::Phase::confirmed;
            journal.insert(record);
        } else {
            FullscreenNavigationRequest request;
            request.adapter = adapter_.get();
            request.journal = &journal;
            request.source = plan.source;
            request.display = physical;
            request.before = before;
            request.record = record;
            request.valid = valid;
            request.read = read;
            request.retaining = retained;
            request.cancellation = cancellation;
            request.cleanupDiagnostics = FullscreenNavigationRequest::CleanupDiagnostics::on;
            auto selecting = FullscreenNavigationOperation::run(std::move(request));
            co_await std::move(selecting);
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // The closing step, as the preservation's.
    operation.reset();
    if (!awaitingReview_) awaitingReview_ = fullscreenNavigationHeld();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace vantoro
