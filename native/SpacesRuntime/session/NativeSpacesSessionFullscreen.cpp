// The fullscreen source of a capture on the private display: its Space kept
// current on the private display after each adaptation (journaled and proven
// under the writer lock), and the plan that brings it back at stop.
#include <algorithm>
#include <exception>

#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationOperation.h"
#include "native/SpacesRuntime/fullscreen/FullscreenStopPlan.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/EffectGate.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

using Phase = NativeFullscreenPreservationPhase;
using RecordPhase = FullscreenNavigationRecord::Phase;
using Failure = NativeSpaceFailure::Case;
using Nav = FullscreenNavigationJournal;

// The whole operation, Mission Control included, finishes within this.
constexpr double kPreservationSeconds = 10;

bool anyUnknown(const std::vector<FullscreenNavigationRecord>& records) {
    return std::any_of(records.begin(), records.end(), [](const auto& record) { return record.phase == RecordPhase::unknown; });
}

bool sameSource(const FullscreenNavigationRecord& record, const NativeFullscreenSource& source, uint32_t physical) {
    return record.window == source.window && record.space == source.space && record.physical == physical;
}

// What one preservation call keeps between its steps.
struct Preservation {
    const NativeSpaceAdapter& adapter;
    NativeFullscreenSource source;
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;
    uint32_t captured = 0;
    uint8_t ordinal = 0;
    NativeSpacesSession::AuthorityRead authority;
    NativeSpacesSession::PreservationReport diagnose;
    platform::CancellationToken cancellation;
    const SessionActivity& activity;
    Authority initial;
    std::set<Window> retained;

    void report(Phase phase) const {
        if (diagnose) diagnose(phase);
    }
    bool valid() const { return activity.allows(initial, authority, cancellation); }
    // A two-pass observation; the first one fixes the windows every later read keeps.
    RawSpaceObservation read() {
        RawSpaceObservation observation = adapter.rawObservation(retained);
        if (retained.empty()) retained = FullscreenNavigationOperation::windowsOnSpaces(observation);
        return observation;
    }
    bool showsSource() const { return adapter.currentSpace(virtualDisplay) == source.space; }
    NativeFullscreenNavigationToken tokenOf(const FullscreenNavigationRecord& record) const {
        return NativeFullscreenNavigationToken{source,   record.id,      record.inputEpoch, record.adaptationOrdinal,
                                               physical, virtualDisplay, captured,          record.generation};
    }
};

}  // namespace

bool NativeSpacesSession::fullscreenNavigationHeld() const {
    try {
        return Nav::requiresHold(directory_);
    } catch (const std::exception&) {
        return true;
    }
}

QCoro::Task<NativeFullscreenNavigationToken> NativeSpacesSession::preserveFullscreenSource(
    NativeFullscreenSource source, uint32_t physical, uint32_t virtualDisplay, uint32_t captured, uint8_t adaptationOrdinal,
    AuthorityRead authority, PreservationReport diagnose, platform::CancellationToken cancellation) {
    Preservation p{*adapter_,
                   source,
                   physical,
                   virtualDisplay,
                   captured,
                   adaptationOrdinal,
                   std::move(authority),
                   std::move(diagnose),
                   cancellation,
                   activity_,
                   {},
                   {}};
    p.report(Phase::entry);
    requireLiveDisplayOwner();
    NativeSpaceFailure::require(!activity_.running && !awaitingReview_ && !journal_.recovered() && !journal_.reviewedTerminal(),
                                Failure::unknown);
    if (fullscreenNavigationHeld()) {
        awaitingReview_ = true;
        throw JournalError(JournalError::Case::recoveryOnly);
    }
    adapter_->requireEffects();
    auto operation = std::make_unique<SessionOperation>(activity_, directory_, SessionOperation::WriterLock::siblingsSettled,
                                                        kPreservationSeconds);
    std::exception_ptr failed;
    std::optional<NativeFullscreenNavigationToken> token;
    try {
        p.initial = p.authority();
        NativeSpaceFailure::require(p.initial.leaseValid, Failure::cancelled);

        p.report(Phase::routeRead);
        const auto readback = adapter_->mirrorRouteReadback(physical, virtualDisplay, captured);
        p.report(Phase::routeAdmission);
        NativeSpaceFailure::require(NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, captured, readback.first,
                                                                      readback.second, virtualDisplay) == virtualDisplay,
                                    Failure::identityChanged);
        p.report(Phase::journalOpen);
        Nav journal(directory_, Nav::kNavigationFile);
        NativeSpaceFailure::require(adaptationOrdinal <= FullscreenAdaptationOrigin::kMaxOrdinal && p.valid() && physical != 0 &&
                                        virtualDisplay != 0 && physical != virtualDisplay && captured == virtualDisplay,
                                    Failure::cancelled);
        const auto& records = journal.ledger().records;
        JournalError::require(!anyUnknown(records), JournalError::Case::unresolved);

        p.report(Phase::sourceRead);
        const RawSpaceObservation observed = p.read();
        p.report(Phase::sourceSnapshot);
        const Snapshot before = FullscreenNavigationOperation::snapshot(observed, source, virtualDisplay);

        const auto repeat = std::find_if(records.begin(), records.end(), [&](const auto& record) {
            return record.generation == p.initial.generation && record.adaptationOrdinal == adaptationOrdinal;
        });
        if (repeat != records.end()) {
            // The same adaptation preserved before: its token again, nothing written.
            JournalError::require(sameSource(*repeat, source, physical) && repeat->display == virtualDisplay &&
                                      repeat->virtualDisplay == virtualDisplay && repeat->captured == virtualDisplay &&
                                      repeat->inputEpoch == p.initial.inputEpoch && repeat->phase == RecordPhase::confirmed &&
                                      p.showsSource() && p.valid(),
                                  JournalError::Case::unresolved);
            token = p.tokenOf(*repeat);
        } else {
            std::vector<FullscreenNavigationRecord> sequence;
            std::copy_if(records.begin(), records.end(), std::back_inserter(sequence),
                         [&](const auto& record) { return record.generation == p.initial.generation; });
            JournalError::require(sequence.size() == adaptationOrdinal, JournalError::Case::unresolved);
            for (size_t index = 0; index < sequence.size(); ++index) {
                JournalError::require(sequence[index].adaptationOrdinal == index &&
                                          sequence[index].phase == RecordPhase::confirmed &&
                                          sameSource(sequence[index], source, physical),
                                      JournalError::Case::unresolved);
            }
            FullscreenNavigationRecord record;
            record.id = platform::Uuid::random();
            record.window = source.window;
            record.space = source.space;
            record.display = virtualDisplay;
            record.generation = p.initial.generation;
            record.inputEpoch = p.initial.inputEpoch;
            record.physical = physical;
            record.virtualDisplay = virtualDisplay;
            record.captured = captured;
            record.before = before;
            record.adaptationOrdinal = adaptationOrdinal;
            if (p.showsSource()) {
                NativeSpaceFailure::require(p.valid(), Failure::cancelled);
                p.report(Phase::journalArm);
                record.phase = RecordPhase::confirmed;
                journal.insert(record);
                p.report(Phase::completed);
            } else {
                FullscreenNavigationRequest request;
                request.adapter = adapter_.get();
                request.journal = &journal;
                request.source = source;
                request.display = virtualDisplay;
                request.before = before;
                request.record = record;
                request.valid = [&p] { return p.valid(); };
                request.read = [&p] { return p.read(); };
                request.diagnose = p.diagnose;
                request.retaining = p.retained;
                request.cancellation = cancellation;
                auto selecting = FullscreenNavigationOperation::run(std::move(request));
                co_await std::move(selecting);
            }
            token = p.tokenOf(record);
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // The closing step: running cleared and the lock released, then any
    // record left unknown holds the session for review.
    operation.reset();
    if (!awaitingReview_) awaitingReview_ = fullscreenNavigationHeld();
    if (failed) std::rethrow_exception(failed);
    co_return *token;
}

bool NativeSpacesSession::canDiscardFullscreenReturn(const NativeFullscreenReturnPlan& plan) const {
    if (activity_.running || fullscreenNavigationHeld()) return false;
    try {
        const Nav navigation(directory_, Nav::kNavigationFile);
        const Nav returned(directory_, Nav::kReturnFile);
        if (const auto* token = plan.token()) {
            return FullscreenStopPlan::canDiscard(*token, navigation.ledger().records, returned.ledger().records);
        }
        if (!returned.ledger().records.empty() || anyUnknown(navigation.ledger().records)) return false;
        const auto* interrupted = plan.interrupted();
        if (!interrupted) return false;
        interrupted->validated();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<NativeFullscreenReturnPlan> NativeSpacesSession::refreshFullscreenReturn(const NativeFullscreenReturnPlan& plan,
                                                                                       const AuthorityRead& authority) const {
    try {
        requireLiveDisplayOwner();
        const Authority first = authority();
        if (activity_.running || fullscreenNavigationHeld()) return std::nullopt;
        const Nav navigation(directory_, Nav::kNavigationFile);
        const Nav returned(directory_, Nav::kReturnFile);
        const Authority second = authority();
        if (first != second || first.inputEpoch != plan.local.inputEpoch) return std::nullopt;
        if (!returned.ledger().records.empty() || anyUnknown(navigation.ledger().records)) return std::nullopt;
        const LocalSpaceAuthority local{first.generation, first.inputEpoch};
        if (const auto* token = plan.token()) {
            if (!FullscreenStopPlan::canDiscard(*token, navigation.ledger().records, returned.ledger().records))
                return std::nullopt;
            return NativeFullscreenReturnPlan{plan.source,           *token,         local, token->physical,
                                              token->virtualDisplay, token->captured};
        }
        const auto* interrupted = plan.interrupted();
        if (!interrupted) return std::nullopt;
        interrupted->validated();
        return NativeFullscreenReturnPlan{interrupted->source,   *interrupted,        local,
                                          interrupted->physical, plan.virtualDisplay, plan.captured};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vantoro
