#include "native/SpacesRuntime/session/ExistingWindowMove.h"

#include <algorithm>

#include "native/SpacesRuntime/operations/DispatchToken.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "native/SpacesRuntime/adapter/SpaceCompatibility.h"

namespace vantoro {
namespace {

using Failure = NativeSpaceFailure::Case;
using namespace std::chrono_literals;

// The bridge refused the move before sending anything.
bool refusedBeforeSending(const std::optional<NativeSpaceAdapter::MoveResult>& result) {
    if (!result) return false;
    const auto value = [&](const char* key) {
        const auto found = result->find(key);
        return found == result->end() ? std::optional<int64_t>{} : found->second;
    };
    return value("bridgeVersion") == 2 && value("attempted") == 0 && value("clean") == 1;
}

}  // namespace

ExistingWindowMove::ExistingWindowMove(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory,
                                       SessionState session, ExistingDesktopPreview preview, Window window, uint64_t target,
                                       LocalAuthority localAuthority, platform::CancellationToken cancellation)
    : adapter_(adapter),
      journal_(journal),
      directory_(std::move(directory)),
      session_(session),
      preview_(std::move(preview)),
      window_(window),
      target_(target),
      localAuthority_(std::move(localAuthority)),
      cancellation_(std::move(cancellation)) {}

QCoro::Task<void> ExistingWindowMove::run() {
    admit();
    adapter_.requireEffects();
    SessionOperation operation(session_.activity, directory_, SessionOperation::WriterLock::siblingsSettled, kBudgetSeconds);
    const Reservation reservation = co_await reserve();
    const platform::Uuid id = journalIntent(reservation);
    std::exception_ptr failure;
    try {
        co_await dispatchAndProve(reservation, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await handleUnknownOutcome(reservation, id, failure);
}

bool ExistingWindowMove::holdsNothing(const DurableJournal& journal) {
    return journal.intents().empty() && journal.frameIntents().empty();
}

bool ExistingWindowMove::idleFreshRun(const SessionActivity& activity, const DurableJournal& journal) {
    return !activity.running && !journal.recovered() && holdsNothing(journal);
}

// A fresh run with nothing journaled, under a local authority.
void ExistingWindowMove::admit() {
    const auto local = idleFreshRun(session_.activity, journal_) ? localAuthority_() : std::nullopt;
    NativeSpaceFailure::require(local.has_value(), Failure::cancelled);
    initial_ = LocalSpaceAuthority::authorityOf(local);
}

QCoro::Task<ExistingWindowMove::Reservation> ExistingWindowMove::reserve() {
    Reservation reservation;
    const Snapshot census = adapter_.snapshot();
    const auto& admission = adapter_.admissionRaw();
    NativeSpaceFailure::require(census == preview_.snapshot && adapter_.actionableWindows() == preview_.actionable && admission &&
                                    admission->spaces == preview_.raw.spaces && admission->windows == preview_.raw.windows &&
                                    valid(),
                                Failure::identityChanged);
    reservation.admission = *admission;
    reservation.command = preview_.command(window_, target_);
    NativeSpaceFailure::require(reservation.command.isMove(), Failure::unsupported);
    adapter_.verify(window_);
    NativeSpaceFailure::require(requireSpaceCompatibility(target_) == 0, Failure::unsupported);
    std::set<int32_t> tagsInUse;
    for (const Space& space : census.spaces) tagsInUse.insert(requireSpaceCompatibility(space.id));
    reservation.token = DispatchToken::draw(tagsInUse);
    co_await pause(1ms);
    requireValid(Failure::cancelled);
    const RawSpaceObservation raw = adapter_.rawObservation({});
    reservation.before = raw.snapshot(reservation.admission);
    NativeSpaceFailure::require(reservation.before == census, Failure::identityChanged);
    reservation.originalFrame = adapter_.frame(window_);
    co_return reservation;
}

platform::Uuid ExistingWindowMove::journalIntent(const Reservation& reservation) {
    const platform::Uuid id = journal_.prepare(reservation.command, reservation.before, initial_);
    journal_.recordMoveQualification(id, reservation.originalFrame, std::nullopt, std::nullopt, std::nullopt);
    if (!valid()) {
        journal_.cancelPrepared(id);
        throw NativeSpaceFailure(Failure::cancelled);
    }
    journal_.markUnknown(id);
    journal_.recordCompatLease(id, CompatLease{target_, reservation.token});
    return id;
}

QCoro::Task<void> ExistingWindowMove::dispatchAndProve(const Reservation& reservation, platform::Uuid id) {
    const Command& command = reservation.command;
    co_await adapter_.move(
        window_, command.from, target_, reservation.token, FrameBox::from(reservation.originalFrame), [this] { return valid(); },
        {}, cancellation_);
    journal_.clearCompatLease(id, CompatLease{target_, reservation.token}, requireSpaceCompatibility(target_));
    journal_.recordMoveQualification(id, std::nullopt, adapter_.lastMoveResult(), std::nullopt, std::nullopt);
    const Snapshot after = co_await prove(reservation, id);
    const Rect accepted = adapter_.frame(window_);
    NativeSpaceFailure::require(valid() && adapter_.hasNormalMembership(window_, target_), Failure::cancelled);
    journal_.reconcile(id, after, currentAuthority());
    journal_.recordMoveQualification(id, std::nullopt, std::nullopt, std::nullopt, accepted);
    session_.complete = true;
}

// Only a failed proof is tried again; nothing is ever sent again.
QCoro::Task<Snapshot> ExistingWindowMove::prove(const Reservation& reservation, const platform::Uuid& id) {
    for (int attempt = 0; attempt < kProofAttempts; ++attempt) {
        requireValid(Failure::cancelled);
        const RawSpaceObservation raw = adapter_.rawObservation({});
        const Snapshot after = raw.snapshot(reservation.admission);
        journal_.recordMoveQualification(id, std::nullopt, std::nullopt, raw, std::nullopt);
        try {
            DurableJournal::prove(reservation.command, reservation.before, after, std::nullopt);
            co_return after;
        } catch (const JournalError&) {
        }
        co_await pause(100ms);
    }
    throw NativeSpaceFailure(Failure::unknown);
}

QCoro::Task<void> ExistingWindowMove::handleUnknownOutcome(const Reservation& reservation, platform::Uuid id,
                                                           std::exception_ptr failure) {
    const CompatLease lease{target_, reservation.token};
    const auto& result = adapter_.lastMoveResult();
    if (intent(id).phase == IntentPhase::effectUnknown && result) {
        journal_.recordMoveQualification(id, std::nullopt, result, std::nullopt, std::nullopt);
    }
    if (intent(id).compatLease == lease && VTNativeSpaceBridge::compatibility(target_) == 0)
        journal_.clearCompatLease(id, lease, 0);
    if (intent(id).phase == IntentPhase::effectUnknown && valid()) {
        std::optional<RawSpaceObservation> raw;
        try {
            raw = adapter_.rawObservation({});
        } catch (const std::exception&) {
            // what the move left is recorded as far as it could be read
        }
        if (raw) {
            journal_.recordMoveQualification(id, std::nullopt, std::nullopt, raw, std::nullopt);
            if (refusedBeforeSending(adapter_.lastMoveResult())) {
                const Rect sourceFrame = adapter_.frame(window_);
                const int32_t targetCompatibility = requireSpaceCompatibility(target_);
                co_await pause(1ms);
                requireValid(Failure::cancelled);
                journal_.finishSetupNotDispatched(id, *raw, sourceFrame, targetCompatibility, currentAuthority(), std::nullopt,
                                                  [this] { return valid(); });
                session_.awaitingReview = false;
                session_.complete = false;
                adapter_.retireBindings();
                throw NativeSpaceFailure(Failure::setupNotDispatched);
            }
        }
    }
    const auto intents = journal_.intents();
    session_.awaitingReview =
        std::any_of(intents.begin(), intents.end(), [](const Intent& each) { return each.phase == IntentPhase::effectUnknown; });
    std::rethrow_exception(failure);
}

bool ExistingWindowMove::valid() const {
    return session_.activity.allows(
        initial_, [this] { return currentAuthority(); }, cancellation_);
}

void ExistingWindowMove::requireValid(Failure refusal) const { NativeSpaceFailure::require(valid(), refusal); }

Authority ExistingWindowMove::currentAuthority() const { return LocalSpaceAuthority::authorityOf(localAuthority_()); }

Intent ExistingWindowMove::intent(const platform::Uuid& id) const {
    const auto intents = journal_.intents();
    const auto found = std::find_if(intents.begin(), intents.end(), [&](const Intent& each) { return each.id == id; });
    JournalError::require(found != intents.end(), JournalError::Case::invalidProof);
    return *found;
}

QCoro::Task<void> ExistingWindowMove::pause(std::chrono::milliseconds duration) {
    co_await platform::Clock::current().pause(duration, cancellation_);
}

}  // namespace vantoro
