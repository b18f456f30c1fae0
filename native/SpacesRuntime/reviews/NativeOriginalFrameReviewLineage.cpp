// The append-only rule by which a receipt that pinned a run's journal keeps its
// force while the run adds only reversals and restorations.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

template <typename Record, typename Iterator>
const Record* firstWithID(Iterator begin, Iterator end, const platform::Uuid& id) {
    const auto found = std::find_if(begin, end, [&](const Record& record) { return record.id == id; });
    return found == end ? nullptr : &*found;
}

// A relinquished flag may only appear as true or go from false to true.
bool relinquishedContinues(const std::optional<bool>& pinned, const std::optional<bool>& current) {
    if (!pinned) return !current || *current;
    return !*pinned ? current.has_value() : current == true;
}

void requirePinnedIntentsKept(const Ledger& pinned, const Ledger& current) {
    for (size_t index = 0; index < pinned.intents.size(); ++index) {
        const Intent& before = pinned.intents[index];
        Intent now = current.intents[index];
        require(relinquishedContinues(before.relinquished, now.relinquished));
        now.relinquished = before.relinquished;
        require(now == before);
    }
}

// Every appended intent moves a window straight back along a pinned move.
void requireAppendedReversals(const Ledger& pinned, const Ledger& current) {
    for (size_t index = pinned.intents.size(); index < current.intents.size(); ++index) {
        const Intent& reversal = current.intents[index];
        require(reversal.reverseOf.has_value());
        const Intent* forward = firstWithID<Intent>(pinned.intents.begin(), pinned.intents.end(), *reversal.reverseOf);
        require(forward && forward->command.isMove() && reversal.command.isMove());
        require(reversal.command.window == forward->command.window && reversal.command.from == forward->command.to &&
                reversal.command.to == forward->command.from);
    }
}

void requirePinnedFramesKept(const std::vector<FrameIntent>& pinned, const std::vector<FrameIntent>& current,
                             const platform::Uuid& selected) {
    for (size_t index = 0; index < pinned.size(); ++index) {
        const FrameIntent& before = pinned[index];
        FrameIntent now = current[index];
        require(now.id == before.id);
        require(!before.restored || now.restored);
        require(!now.restored || now.id != selected);
        now.restored = before.restored;
        require(same(before.toJson(), now.toJson()));
    }
}

// Every appended frame intent restores the original frame of a pinned move
// that an appended reversal undid.
void requireAppendedRestorations(const Ledger& pinned, const Ledger& current, size_t pinnedFrames) {
    const auto& frames = current.frameIntents();
    const auto appended = current.intents.begin() + static_cast<std::ptrdiff_t>(pinned.intents.size());
    for (size_t index = pinnedFrames; index < frames.size(); ++index) {
        const FrameIntent& frame = frames[index];
        require(frame.moveRestoreOf.has_value());
        const Intent* reversal = firstWithID<Intent>(appended, current.intents.end(), *frame.moveRestoreOf);
        require(reversal && reversal->reverseOf.has_value());
        const Intent* forward = firstWithID<Intent>(pinned.intents.begin(), pinned.intents.end(), *reversal->reverseOf);
        require(forward != nullptr);
        require(reversal->command.isMove() && reversal->command.window == frame.window && reversal->command.to == frame.space);
        require(forward->moveQualification.has_value());
        const auto original = forward->moveQualification->originalFrame.toJson();
        require(same(frame.original.toJson(), original) && same(frame.requested.toJson(), original));
    }
}

}  // namespace

bool same(const platform::JsonFields::OrderedJson& a, const platform::JsonFields::OrderedJson& b) {
    return ReceiptFiles::encode(a) == ReceiptFiles::encode(b);
}

void lineage(const Ledger& pinned, const Ledger& current, const platform::Uuid& selected) {
    require(current.run == pinned.run);
    require(current.format == pinned.format || current.format == 2);
    require(current.intents.size() <= DurableJournal::kMaxIntents && current.intents.size() >= pinned.intents.size());
    require(JournalLedgerRules::uniqueIDs(current.intents));
    require(current.frameIntents().size() <= DurableJournal::kMaxFrameIntents && JournalLedgerRules::uniqueIDs(current.frameIntents()));
    requirePinnedIntentsKept(pinned, current);
    requireAppendedReversals(pinned, current);
    require(current.frameIntents().size() >= pinned.frameIntents().size());
    requirePinnedFramesKept(pinned.frameIntents(), current.frameIntents(), selected);
    requireAppendedRestorations(pinned, current, pinned.frameIntents().size());
}

}  // namespace vantoro::NativeOriginalFrameReview
