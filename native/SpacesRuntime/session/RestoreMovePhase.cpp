#include "native/SpacesRuntime/session/RestoreMovePhase.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/OrdinarySpaces.h"
#include "native/SpacesRuntime/operations/DispatchToken.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeMoveGeometryRestore.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;
using Stage = MoveDispatchTelemetry::Stage;
using namespace std::chrono_literals;

// A forward move still owed its return, as far as the ledger alone says.
bool forwardMove(const Intent& intent) {
    return intent.phase == IntentPhase::confirmed && !intent.reverseOf && !intent.relinquished.value_or(false);
}

int32_t requireCompatibility(uint64_t space) {
    const auto value = VTNativeSpaceBridge::compatibility(space);
    NativeSpaceFailure::require(value.has_value(), Failure::unsupported);
    return *value;
}

}  // namespace

QCoro::Task<void> RestoreMovePhase::run() {
    std::set<platform::Uuid> reversed;
    for (const Intent& intent : context_.journal.intents()) {
        if (intent.reverseOf) reversed.insert(*intent.reverseOf);
    }
    const std::vector<Intent> moves = RunHolds::activeMoveIntents(context_.journal);
    bool passedOver = false;
    for (auto entry = moves.rbegin(); entry != moves.rend(); ++entry) {
        if (!forwardMove(*entry) || reversed.count(entry->id)) continue;
        if (!context_.authority.valid()) {
            passedOver = passedOver || entry->command.isMove();
            continue;
        }
        if (!entry->command.isMove()) continue;
        co_await reverse(*entry);
    }
    // Windows are still on the desktops the run moved them to: the restore is not done.
    NativeSpaceFailure::require(!passedOver, Failure::cancelled);
}

QCoro::Task<void> RestoreMovePhase::reverse(Intent original) {
    NativeSpaceAdapter& adapter = context_.adapter;
    DurableJournal& journal = context_.journal;
    RestoreAuthority& authority = context_.authority;
    const bool reviewed = context_.routing.isReviewed();
    const Window window = original.command.window;
    const uint64_t home = original.command.from, away = original.command.to;

    const Snapshot before = adapter.snapshot();
    const auto membership = before.membership.find(window);
    NativeSpaceFailure::require(
        membership != before.membership.end() && ordinarySpace(before.spaces, home) && ordinarySpace(before.spaces, away),
        Failure::identityChanged);
    if (membership->second != std::set<uint64_t>{away}) {
        journal.relinquishMove(original.id);  // the owner has moved it since
        co_return;
    }
    const uint32_t display = ordinarySpace(before.spaces, away)->display;
    RestoreDesktopVisit& navigator = context_.navigatorFor(display, false);
    beginNavigation(navigator, before);
    co_await context_.revalidate(authority.plainValidity());
    const Snapshot visit = co_await navigator.select(away, reviewed, authority.plainValidity(), authority.cancellation());
    NativeSpaceFailure::require(DesktopSelectionIdentity::unchangedContents(before, visit) && authority.valid(),
                                Failure::identityChanged);
    co_await context_.revalidate(authority.onSpace(display, away));
    if (reviewed) {
        const Snapshot fresh = adapter.snapshot();
        JournalError::require(DesktopSelectionIdentity::unchangedContents(visit, fresh) && authority.valid(), Case::invalidProof);
    }
    std::optional<FrameBox> expectedFrame;
    if (original.moveQualification) {
        const auto& accepted = original.moveQualification->acceptedFrame;
        JournalError::require(accepted.has_value(), Case::unresolved);
        const Rect current = adapter.frame(window);
        if (!accepted->matches(current)) {
            journal.relinquishMove(original.id);  // the owner has changed its frame since
            co_return;
        }
        expectedFrame = FrameBox::from(current);
    }
    const auto& frozen = adapter.admissionRaw();
    NativeSpaceFailure::require(frozen.has_value(), Failure::unsupported);
    const RawSpaceObservation admission = *frozen;
    adapter.verify(window);

    const Command back = Command::move(window, away, home);
    const platform::Uuid id = journal.prepare(back, visit, authority.effect(), original.id);
    journal.markUnknown(id);
    journal.recordMoveDispatch(id, Stage::notEntered, std::nullopt);
    // From here the reverse is unknown until proven: every failure leaves it so.
    NativeSpaceFailure::require(requireCompatibility(home) == 0, Failure::unknown);
    std::set<int32_t> tagsInUse;
    for (const Space& space : visit.spaces) tagsInUse.insert(requireCompatibility(space.id));
    const CompatLease lease{home, DispatchToken::draw(tagsInUse)};
    journal.recordCompatLease(id, lease);
    const NativeSpaceAdapter::MoveHooks hooks{[&journal, id] { journal.recordMoveDispatch(id, Stage::armed, std::nullopt); },
                                              [&journal, id](const NativeSpaceAdapter::MoveResult& result) {
                                                  journal.recordMoveDispatch(id, Stage::returned, result);
                                              }};
    std::exception_ptr failure;
    try {
        co_await adapter.move(window, away, home, lease.token, expectedFrame, authority.plainValidity(), hooks,
                              authority.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (VTNativeSpaceBridge::compatibility(home) == 0) journal.clearCompatLease(id, lease, 0);
        std::rethrow_exception(failure);
    }
    journal.clearCompatLease(id, lease, requireCompatibility(home));
    const Snapshot after = co_await prove(back, visit, admission);
    NativeSpaceFailure::require(authority.valid(), Failure::unknown);
    journal.reconcile(id, after, authority.current());
    if (original.moveQualification) co_await restoreGeometry(std::move(original), id, after, display);
}

void RestoreMovePhase::beginNavigation(RestoreDesktopVisit& navigator, const Snapshot& before) {
    if (context_.navigationBegun) return;
    RestoreAuthority& authority = context_.authority;
    const bool reviewed = context_.routing.isReviewed();
    navigator.beginPhase(reviewed ? context_.returnSpace : std::nullopt, reviewed, authority.plainValidity(),
                         authority.cancellation());
    const auto intents = context_.journal.intents();
    const auto owed = static_cast<size_t>(std::count_if(intents.begin(), intents.end(), forwardMove));
    authority.startPhaseBudget(ordinarySpacesOf(before.spaces, navigator.display()), owed);
    context_.navigationBegun = true;
}

// Only a failed proof is tried again; nothing is ever sent again.
QCoro::Task<Snapshot> RestoreMovePhase::prove(const Command& command, const Snapshot& before, const RawSpaceObservation& frozen) {
    for (int attempt = 0; attempt < kProofAttempts; ++attempt) {
        NativeSpaceFailure::require(context_.authority.valid(), Failure::cancelled);
        const Snapshot candidate = context_.adapter.rawObservation({}).snapshot(frozen);
        try {
            DurableJournal::prove(command, before, candidate, std::nullopt);
            co_return candidate;
        } catch (const JournalError&) {
        }
        co_await platform::Clock::current().pause(100ms, context_.authority.cancellation());
    }
    throw NativeSpaceFailure(Failure::unknown);
}

QCoro::Task<void> RestoreMovePhase::restoreGeometry(Intent original, platform::Uuid reverseID, const Snapshot& after,
                                                    uint32_t display) {
    RestoreAuthority& authority = context_.authority;
    const uint64_t home = original.command.from;
    co_await context_.revalidate(authority.plainValidity());
    co_await context_.restoreVisits->select(home, context_.routing.isReviewed(), authority.plainValidity(),
                                            authority.cancellation());
    co_await context_.revalidate(authority.onSpace(display, home));
    const Snapshot fresh = context_.adapter.snapshot();
    NativeSpaceFailure::require(DesktopSelectionIdentity::unchangedContents(after, fresh) && authority.valid(),
                                Failure::identityChanged);
    const auto intents = context_.journal.intents();
    const auto reverse =
        std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) { return intent.id == reverseID; });
    JournalError::require(reverse != intents.end(), Case::invalidProof);
    const Space* space = ordinarySpace(after.spaces, home);
    JournalError::require(space != nullptr, Case::invalidProof);
    NativeDesktopVisitAdapter visitAdapter(context_.adapter);
    co_await NativeMoveGeometryRestore::restore(
        std::move(original), *reverse, visitAdapter, context_.journal, space->display,
        [&authority] { return authority.current(); }, authority.cancellation());
}

}  // namespace vantoro
