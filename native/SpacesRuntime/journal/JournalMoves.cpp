// DurableJournal: move and create intents.
#include <algorithm>
#include <iterator>
#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

bool isOpen(const Intent& intent) { return intent.phase == IntentPhase::prepared || intent.phase == IntentPhase::effectUnknown; }

// Both Spaces of the reverse are ordinary desktops of one display, listed as
// they were when the move being reversed was prepared.
bool sameDesktops(const Snapshot& before, const Snapshot& forwardBefore, uint64_t from, uint64_t to) {
    if (!before.hasOrdinarySpace(from) || !before.hasOrdinarySpace(to)) return false;
    if (before.firstSpace(from)->display != before.firstSpace(to)->display) return false;
    const uint64_t ids[] = {from, to};
    return std::all_of(std::begin(ids), std::end(ids), [&](uint64_t id) {
        const Space* then = forwardBefore.firstSpace(id);
        return then && *then == *before.firstSpace(id);
    });
}

// A move is reversed at most once, exactly back, while its window is still
// on the move's target alone, and never while a move of the same window is unknown.
void requireReversible(const Ledger& ledger, const Command& command, const Snapshot& before, const platform::Uuid& reverseOf) {
    auto refuse = [](bool condition) { JournalError::require(condition, Case::invalidProof); };
    if (command.isMove()) {
        refuse(std::none_of(ledger.intents.begin(), ledger.intents.end(), [&](const Intent& intent) {
            return intent.phase == IntentPhase::effectUnknown && intent.command.isMove() && intent.command.window == command.window;
        }));
    }
    const Intent* forward = ledger.findIntent(reverseOf);
    refuse(forward != nullptr);
    refuse(forward->phase == IntentPhase::confirmed && !forward->reverseOf && forward->relinquished != true);
    refuse(command.isMove() && forward->command.isMove() && command.window == forward->command.window &&
           command.from == forward->command.to && command.to == forward->command.from);
    refuse(std::none_of(ledger.intents.begin(), ledger.intents.end(), [&](const Intent& intent) { return intent.reverseOf == reverseOf; }));
    const auto found = before.membership.find(command.window);
    refuse(found != before.membership.end() && found->second == std::set<uint64_t>{command.from});
    refuse(sameDesktops(before, forward->before, command.from, command.to));
}

}  // namespace

platform::Uuid DurableJournal::prepare(const Command& command, const Snapshot& before, const Authority& authority,
                                       const std::optional<platform::Uuid>& reverseOf,
                                       const std::optional<ProspectiveCreateEvidence>& prospectiveCreate) {
    std::lock_guard lock(mutex_);
    JournalError::require(!ledger_.value().ownedDisplay, Case::recoveryOnly);
    JournalError::require(!recovered_ || reverseOf, Case::recoveryOnly);
    JournalError::require(!reviewedTerminal() && authority.leaseValid, Case::unresolved);
    JournalError::require(reverseOf || std::none_of(ledger_.value().intents.begin(), ledger_.value().intents.end(), isOpen),
                          Case::unresolved);
    JournalError::require(ledger_.value().intents.size() < kMaxIntents && before.spaces.size() <= kMaxBeforeSpaces &&
                              before.membership.size() <= kMaxBeforeWindows,
                          Case::bound);
    if (reverseOf) requireReversible(ledger_.value(), command, before, *reverseOf);
    if (prospectiveCreate) {
        JournalError::require(!recovered_ && !reverseOf && command.isCreate() && prospectiveCreate->before == before,
                              Case::invalidProof);
        const auto& host = prospectiveCreate->qualification;
        prospectiveCreate->validate(host.osBuild, host.nativeSourceSHA256);
    }
    Intent intent;
    intent.id = platform::Uuid::random();
    intent.command = command;
    intent.before = before;
    intent.authority = authority;
    intent.reverseOf = reverseOf;
    intent.prospectiveCreate = prospectiveCreate;
    ledger_.appendIntent(intent);
    commit();
    return intent.id;
}

void DurableJournal::markUnknown(const platform::Uuid& id) {
    changeIntent(id, Case::unresolved, [&](Intent& intent) {
        JournalError::require((!recovered_ || intent.reverseOf) && intent.phase == IntentPhase::prepared, Case::unresolved);
        intent.phase = IntentPhase::effectUnknown;
    });
}

void DurableJournal::recordCompatLease(const platform::Uuid& id, const CompatLease& lease) {
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        JournalError::require((!recovered_ || intent.reverseOf) && intent.phase == IntentPhase::effectUnknown &&
                                  !intent.compatLease && lease.token > 0 && intent.command.isMove() &&
                                  intent.command.to == lease.space,
                              Case::invalidProof);
        intent.compatLease = lease;
    });
}

void DurableJournal::recordMoveDispatch(const platform::Uuid& id, MoveDispatchTelemetry::Stage stage,
                                        const std::optional<BridgeMoveResult>& result) {
    using Stage = MoveDispatchTelemetry::Stage;
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        JournalError::require(intent.phase == IntentPhase::effectUnknown && intent.command.isMove(), Case::invalidProof);
        const auto& current = intent.moveDispatch;
        // Each stage once, in order; only the return carries the bridge's result.
        const bool next = (!current && stage == Stage::notEntered && !result) ||
                          (current && current->stage == Stage::notEntered && stage == Stage::armed && !result) ||
                          (current && current->stage == Stage::armed && stage == Stage::returned && result);
        JournalError::require(next, Case::invalidProof);
        intent.moveDispatch = MoveDispatchTelemetry{stage, result};
    });
}

void DurableJournal::recordMoveQualification(const platform::Uuid& id, const std::optional<Rect>& original,
                                             const std::optional<BridgeMoveResult>& result,
                                             const std::optional<RawSpaceObservation>& observation,
                                             const std::optional<Rect>& accepted) {
    auto refuse = [](bool condition) { JournalError::require(condition, Case::invalidProof); };
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        refuse(intent.command.isMove());
        auto& evidence = intent.moveQualification;
        if (!evidence) {
            refuse(intent.phase == IntentPhase::prepared && original && FrameBox::from(*original).finite());
            evidence = MoveQualificationEvidence{FrameBox::from(*original), std::nullopt, std::nullopt, std::nullopt};
        } else {
            refuse(!original);
        }
        if (result) {
            refuse(intent.phase == IntentPhase::effectUnknown && MoveQualificationEvidence::admissibleResult(*result));
            evidence->nativeResult = result;
        }
        if (observation) {
            refuse(intent.phase == IntentPhase::effectUnknown);
            observation->validated();
            evidence->observation = observation;
        }
        if (accepted) {
            refuse(intent.phase == IntentPhase::confirmed && FrameBox::from(*accepted).finite());
            evidence->acceptedFrame = FrameBox::from(*accepted);
        }
    });
}

void DurableJournal::clearCompatLease(const platform::Uuid& id, const CompatLease& expected, int32_t observed) {
    JournalError::require(observed == 0, Case::invalidProof);
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        JournalError::require(intent.compatLease == expected, Case::invalidProof);
        intent.compatLease.reset();
    });
}

void DurableJournal::reconcile(const platform::Uuid& id, const Snapshot& after, const Authority& authority) {
    changeIntent(id, Case::unresolved, [&](Intent& intent) {
        JournalError::require(intent.phase == IntentPhase::effectUnknown && intent.authority.generation == authority.generation &&
                                  intent.authority.inputEpoch == authority.inputEpoch && intent.authority.leaseValid &&
                                  authority.leaseValid && !intent.compatLease,
                              Case::unresolved);
        prove(intent.command, intent.before, after, intent.prospectiveCreate);
        intent.after = after;
        intent.phase = IntentPhase::confirmed;
    });
}

void DurableJournal::cancelPrepared(const platform::Uuid& id) {
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        JournalError::require(intent.phase == IntentPhase::prepared, Case::invalidProof);
        intent.phase = IntentPhase::cancelled;
    });
}

void DurableJournal::relinquishMove(const platform::Uuid& id) {
    changeIntent(id, Case::invalidProof, [&](Intent& intent) {
        JournalError::require(intent.phase == IntentPhase::confirmed && !intent.reverseOf, Case::invalidProof);
        intent.relinquished = true;
    });
}

std::vector<Intent> DurableJournal::intents() const {
    std::lock_guard lock(mutex_);
    return ledger_.value().intents;
}

}  // namespace vantoro
