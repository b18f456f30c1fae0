#include "native/SpacesRuntime/journal/LocalRecoveryChildRetirementInspection.h"

#include "native/SpacesRuntime/journal/LocalRecoveryHistoricalReadback.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::LocalRecoveryChildRetirementInspection {
namespace {

constexpr size_t kSourceLimit = 200'000;

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

Membership without(Membership membership, const Window& window) {
    membership.erase(window);
    return membership;
}

// A lease may only name the move's own target: the retirement's caller has
// read that Space's compatibility id back as 0 before it gets here.
bool leaseOnTarget(const Intent& intent) { return !intent.compatLease || intent.compatLease->space == intent.command.to; }

void requireRetirableMove(const Intent& intent, const platform::Uuid& selected) {
    require(intent.id == selected && intent.phase == IntentPhase::effectUnknown);
    require(!intent.reverseOf && !intent.after && intent.relinquished != true && !intent.moveQualification);
    require(!intent.localCreateReview && !intent.localCreateAbandonment && !intent.localReverseReview &&
            !intent.localRecoveryRetirement);
    require(intent.command.isMove() && leaseOnTarget(intent));
}

// Every other window of `before` is on exactly its Spaces of then, and the
// moved window is still observed (where it is now is left open).
void requireNothingElseMoved(const Intent& intent, const RawSpaceObservation& observation) {
    const Snapshot readback = LocalRecoveryChildProof::historicalReadback(intent.before, observation);
    const Window& moved = intent.command.window;
    require(without(readback.membership, moved) == without(intent.before.membership, moved));
    require(readback.membership.count(moved) == 1);
}

}  // namespace

LocalRecoveryChildRetirement inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                     const std::vector<FrameIntent>& frames, const std::string& source,
                                     const platform::Uuid& parentRun, const platform::Uuid& parentSelected,
                                     const std::string& parentSourceSHA256, const RawSpaceObservation& observation,
                                     const LocalSpaceAuthority& local) {
    require(frames.empty() && intents.size() == 1);
    const Intent& intent = intents.front();
    requireRetirableMove(intent, selected);
    require(source.size() <= kSourceLimit && platform::Sha256::isDigest(parentSourceSHA256));
    requireNothingElseMoved(intent, observation);
    LocalRecoveryChildRetirement record;
    record.selected = selected;
    record.parentRun = parentRun;
    record.parentSelected = parentSelected;
    record.parentSourceSHA256 = parentSourceSHA256;
    record.sourceJournal = source;
    record.sourceSHA256 = platform::Sha256::hex(source);
    record.observation = observation;
    record.local = local;
    return record;
}

}  // namespace vantoro::LocalRecoveryChildRetirementInspection
