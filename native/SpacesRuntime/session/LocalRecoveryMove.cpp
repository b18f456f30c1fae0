#include "native/SpacesRuntime/session/LocalRecoveryMove.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/adapter/LocalRecoveryMoveProof.h"
#include "native/SpacesRuntime/operations/DispatchToken.h"
#include "native/SpacesRuntime/session/SessionOperation.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "native/SpacesRuntime/adapter/SpaceCompatibility.h"

namespace vantoro {
namespace {

using Failure = NativeSpaceFailure::Case;
using Stage = MoveDispatchTelemetry::Stage;
using namespace std::chrono_literals;

}  // namespace

LocalRecoveryMove::LocalRecoveryMove(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory,
                                     SessionState session, FreshLocalRestoreMove move, LocalRecoverySpaceBinding reviewedSpaces,
                                     LocalAuthority localAuthority, platform::CancellationToken cancellation)
    : adapter_(adapter),
      journal_(journal),
      directory_(std::move(directory)),
      session_(session),
      move_(move),
      reviewedSpaces_(reviewedSpaces),
      localAuthority_(std::move(localAuthority)),
      cancellation_(std::move(cancellation)) {}

QCoro::Task<void> LocalRecoveryMove::run() {
    admitFreshChild();
    adapter_.requireEffects();
    SessionOperation operation(session_.activity, directory_, SessionOperation::WriterLock::siblingsSettled, kBudgetSeconds);
    const Reservation reservation = co_await reserve();
    const platform::Uuid id = journalIntent(reservation);
    std::exception_ptr failure;
    try {
        co_await dispatch(reservation, id);
        co_await proveAndSettle(reservation, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) fail(reservation, id, failure);
}

// The child's journal must be the one its session has just created.
void LocalRecoveryMove::admitFreshChild() {
    const auto local = ExistingWindowMove::idleFreshRun(session_.activity, journal_) ? localAuthority_() : std::nullopt;
    NativeSpaceFailure::require(local.has_value(), Failure::cancelled);
    initial_ = LocalSpaceAuthority::authorityOf(local);
}

QCoro::Task<LocalRecoveryMove::Reservation> LocalRecoveryMove::reserve() {
    Reservation reservation;
    reservation.raw = adapter_.rawObservation({});
    reservation.before = LocalRecoveryMoveProof::admit(move_, reservation.raw, reviewedSpaces_);
    co_await pause(1ms);
    requireGate(Failure::cancelled);
    NativeSpaceFailure::require(requireSpaceCompatibility(move_.to) == 0, Failure::cancelled);
    reservation.token = drawToken(reservation.before);
    co_return reservation;
}

int32_t LocalRecoveryMove::drawToken(const Snapshot& before) const {
    std::set<int32_t> tagsInUse;
    for (const Space& space : before.spaces) tagsInUse.insert(requireSpaceCompatibility(space.id));
    return DispatchToken::draw(tagsInUse);
}

platform::Uuid LocalRecoveryMove::journalIntent(const Reservation& reservation) {
    const platform::Uuid id = journal_.prepare(command(), reservation.before, initial_);
    if (!gate()) {
        journal_.cancelPrepared(id);
        throw NativeSpaceFailure(Failure::cancelled);
    }
    journal_.markUnknown(id);
    journal_.recordMoveDispatch(id, Stage::notEntered, std::nullopt);
    journal_.recordCompatLease(id, CompatLease{move_.to, reservation.token});
    return id;
}

// The adapter's reverse move admits the reviewed observation and a fresh
// equal one, checks the owner and the reviewed Spaces around the arming
// record, and has the bridge check them again right before the native move.
QCoro::Task<void> LocalRecoveryMove::dispatch(const Reservation& reservation, const platform::Uuid& id) {
    adapter_.requireEffects();
    requireGate(Failure::cancelled);
    NativeSpaceAdapter::MoveHooks hooks{
        [this, id] { journal_.recordMoveDispatch(id, Stage::armed, std::nullopt); },
        [this, id](const NativeSpaceAdapter::MoveResult& result) { journal_.recordMoveDispatch(id, Stage::returned, result); }};
    co_await adapter_.moveRawForLocalRecovery(
        move_, reviewedSpaces_, reservation.raw, reservation.token, [this] { return gate(); }, std::move(hooks));
}

// Only the read-back and its proof are repeated; nothing is sent again.
QCoro::Task<void> LocalRecoveryMove::proveAndSettle(const Reservation& reservation, const platform::Uuid& id) {
    journal_.clearCompatLease(id, CompatLease{move_.to, reservation.token}, requireSpaceCompatibility(move_.to));
    requireGate(Failure::cancelled);
    for (int attempt = 1;; ++attempt) {
        const RawSpaceObservation read = adapter_.rawObservation({});
        JournalError::require(read.twoCompletePasses, JournalError::Case::invalidProof);
        const Snapshot after{read.spaces, read.validated()};
        co_await pause(1ms);
        requireGate(Failure::cancelled);
        if (proves(reservation, after)) {
            journal_.reconcile(id, after, authority());
            journal_.relinquishMove(id);
            session_.complete = true;
            co_return;
        }
        co_await pause(100ms);
        NativeSpaceFailure::require(attempt < kProofAttempts, Failure::unknown);
        requireGate(Failure::cancelled);
    }
}

// A refused proof is dropped: the window server may not have applied the move yet.
bool LocalRecoveryMove::proves(const Reservation& reservation, const Snapshot& after) const {
    try {
        DurableJournal::prove(command(), reservation.before, after, std::nullopt);
        return true;
    } catch (const JournalError&) {
        return false;
    }
}

void LocalRecoveryMove::fail(const Reservation& reservation, const platform::Uuid& id, std::exception_ptr failure) {
    const CompatLease lease{move_.to, reservation.token};
    const auto intents = journal_.intents();
    const auto intent = std::find_if(intents.begin(), intents.end(), [&](const Intent& each) { return each.id == id; });
    const bool leaseRecorded = intent != intents.end() && intent->compatLease == lease;
    if (leaseRecorded && VTNativeSpaceBridge::compatibility(move_.to) == 0) journal_.clearCompatLease(id, lease, 0);
    const auto now = journal_.intents();
    session_.awaitingReview =
        std::any_of(now.begin(), now.end(), [](const Intent& each) { return each.phase == IntentPhase::effectUnknown; });
    std::rethrow_exception(failure);
}

bool LocalRecoveryMove::gate() const {
    return session_.activity.allows(
        initial_, [this] { return authority(); }, cancellation_);
}

void LocalRecoveryMove::requireGate(Failure refusal) const { NativeSpaceFailure::require(gate(), refusal); }

Authority LocalRecoveryMove::authority() const { return LocalSpaceAuthority::authorityOf(localAuthority_()); }

QCoro::Task<void> LocalRecoveryMove::pause(std::chrono::milliseconds duration) {
    co_await platform::Clock::current().pause(duration, cancellation_);
}

Command LocalRecoveryMove::command() const { return Command::move(move_.window, move_.from, move_.to); }

}  // namespace vantoro
