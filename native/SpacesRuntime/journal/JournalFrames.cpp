// DurableJournal: frame intents and the move-geometry restore.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

bool storable(const Rect& rect) { return FrameBox::from(rect).finite(); }

// A window has at most one open frame intent: the first not yet restored.
const FrameIntent* openFrameIntent(const Ledger& ledger, const Window& window) {
    const auto& frames = ledger.frameIntents();
    const auto found = std::find_if(frames.begin(), frames.end(),
                                    [&](const FrameIntent& frame) { return frame.window == window && !frame.restored; });
    return found == frames.end() ? nullptr : &*found;
}

// The confirmed move `original` and its confirmed exact reverse `reverse`,
// with the window back home alone and at the frame the move was accepted at:
// returns the move.
const Intent& requireReturnedMove(const Ledger& ledger, const platform::Uuid& original, const platform::Uuid& reverse,
                                  const Rect& current) {
    auto refuse = [](bool condition) { JournalError::require(condition, Case::invalidProof); };
    const Intent* move = ledger.findIntent(original);
    refuse(move && move->phase == IntentPhase::confirmed);
    const Intent* back = ledger.findIntent(reverse);
    refuse(back && back->phase == IntentPhase::confirmed && back->reverseOf == original);
    refuse(move->command.isMove() && back->command.isMove() && move->command.window == back->command.window);
    refuse(move->command.to == back->command.from && move->command.from == back->command.to);
    refuse(back->after.has_value());
    const auto home = back->after->membership.find(move->command.window);
    refuse(home != back->after->membership.end() && home->second == std::set<uint64_t>{move->command.from});
    const auto& evidence = move->moveQualification;
    refuse(evidence && evidence->acceptedFrame && evidence->acceptedFrame->matches(current));
    refuse(evidence->originalFrame.finite());
    return *move;
}

}  // namespace

platform::Uuid DurableJournal::prepareFrame(const Window& window, uint64_t space, const Rect& original, const Rect& target) {
    std::lock_guard lock(mutex_);
    JournalError::require(!ledger_.value().ownedDisplay && !recovered_ && !reviewedTerminal() && space != 0 &&
                              storable(original) && storable(target),
                          Case::recoveryOnly);
    if (const FrameIntent* open = openFrameIntent(ledger_.value(), window)) {
        JournalError::require(open->phase == IntentPhase::confirmed, Case::unresolved);
        const platform::Uuid id = open->id;
        if (open->space != space || !open->applied || !open->applied->matches(original)) {
            // Stale: closed without its frame being restored; the caller gets no intent.
            changeFrameIntent(id, [](FrameIntent& stale) { stale.restored = true; });
            throw JournalError(Case::invalidProof);
        }
        changeFrameIntent(id, [&](FrameIntent& reused) {
            // A move-geometry restore keeps requesting its original frame: the
            // ledger rules require it, and a run that broke them would no longer open.
            if (!reused.moveRestoreOf) reused.requested = FrameBox::from(target);
            reused.phase = IntentPhase::prepared;
        });
        return id;
    }
    JournalError::require(ledger_.value().frameIntents().size() < kMaxFrameIntents, Case::bound);
    FrameIntent frame;
    frame.id = platform::Uuid::random();
    frame.window = window;
    frame.space = space;
    frame.original = FrameBox::from(original);
    frame.requested = FrameBox::from(target);
    ledger_.appendFrameIntent(frame);
    commit();
    return frame.id;
}

void DurableJournal::markFrameUnknown(const platform::Uuid& id) {
    changeFrameIntent(id, [](FrameIntent& frame) {
        JournalError::require(frame.phase == IntentPhase::prepared, Case::invalidProof);
        frame.phase = IntentPhase::effectUnknown;
    });
}

void DurableJournal::appliedFrame(const platform::Uuid& id, const Rect& actual) {
    changeFrameIntent(id, [&](FrameIntent& frame) {
        JournalError::require(!frame.restored && frame.phase == IntentPhase::effectUnknown && storable(actual), Case::invalidProof);
        frame.applied = FrameBox::from(actual);
        frame.phase = IntentPhase::confirmed;
    });
}

void DurableJournal::restoredFrame(const platform::Uuid& id) {
    changeFrameIntent(id, [](FrameIntent& frame) { frame.restored = true; });
}

platform::Uuid DurableJournal::prepareMoveGeometryRestore(const platform::Uuid& original, const platform::Uuid& reverse,
                                                          const Rect& current) {
    std::lock_guard lock(mutex_);
    JournalError::require(!reviewedTerminal(), Case::invalidProof);
    const Intent& move = requireReturnedMove(ledger_.value(), original, reverse, current);
    const auto& frames = ledger_.value().frameIntents();
    JournalError::require(frames.size() < kMaxFrameIntents, Case::unresolved);
    const Window& window = move.command.window;
    JournalError::require(std::none_of(frames.begin(), frames.end(),
                                       [&](const FrameIntent& frame) {
                                           return frame.moveRestoreOf == reverse || (frame.window == window && !frame.restored);
                                       }),
                          Case::unresolved);
    FrameIntent frame;
    frame.id = platform::Uuid::random();
    frame.window = window;
    frame.space = move.command.from;
    frame.original = move.moveQualification->originalFrame;
    frame.requested = frame.original;
    frame.moveRestoreOf = reverse;
    frame.dispatchFrame = move.moveQualification->acceptedFrame;
    change([&](Ledger& ledger) {
        if (!ledger.frames) ledger.frames.emplace();
        ledger.frames->push_back(frame);
        ledger.format = 2;
    });
    return frame.id;
}

std::vector<FrameIntent> DurableJournal::frameIntents() const {
    std::lock_guard lock(mutex_);
    return ledger_.value().frameIntents();
}

}  // namespace vantoro
