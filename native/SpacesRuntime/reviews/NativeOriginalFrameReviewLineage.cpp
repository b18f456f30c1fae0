// The append-only rule by which a receipt that pinned a run's journal keeps its
// force while the run adds only reversals and restorations.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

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
        requireProof(relinquishedContinues(before.relinquished, now.relinquished));
        now.relinquished = before.relinquished;
        requireProof(now == before);
    }
}

// Every appended intent moves a window straight back along a pinned move.
void requireAppendedReversals(const Ledger& pinned, const Ledger& current) {
    for (size_t index = pinned.intents.size(); index < current.intents.size(); ++index) {
        const Intent& reversal = current.intents[index];
        requireProof(reversal.reverseOf.has_value());
        const Intent* forward = firstWithID<Intent>(pinned.intents.begin(), pinned.intents.end(), *reversal.reverseOf);
        requireProof(forward && forward->command.isMove() && reversal.command.isMove());
        requireProof(reversal.command.window == forward->command.window && reversal.command.from == forward->command.to &&
                     reversal.command.to == forward->command.from);
    }
}

void requirePinnedFramesKept(const std::vector<FrameIntent>& pinned, const std::vector<FrameIntent>& current,
                             const platform::Uuid& selected) {
    for (size_t index = 0; index < pinned.size(); ++index) {
        const FrameIntent& before = pinned[index];
        FrameIntent now = current[index];
        requireProof(now.id == before.id);
        requireProof(!before.restored || now.restored);
        requireProof(!now.restored || now.id != selected);
        now.restored = before.restored;
        requireProof(same(before.toJson(), now.toJson()));
    }
}

// Every appended frame intent restores the original frame of a pinned move
// that an appended reversal undid.
void requireAppendedRestorations(const Ledger& pinned, const Ledger& current, size_t pinnedFrames) {
    const auto& frames = current.frameIntents();
    const auto appended = current.intents.begin() + static_cast<std::ptrdiff_t>(pinned.intents.size());
    for (size_t index = pinnedFrames; index < frames.size(); ++index) {
        const FrameIntent& frame = frames[index];
        requireProof(frame.moveRestoreOf.has_value());
        const Intent* reversal = firstWithID<Intent>(appended, current.intents.end(), *frame.moveRestoreOf);
        requireProof(reversal && reversal->reverseOf.has_value());
        const Intent* forward = firstWithID<Intent>(pinned.intents.begin(), pinned.intents.end(), *reversal->reverseOf);
        requireProof(forward != nullptr);
        requireProof(reversal->command.isMove() && reversal->command.window == frame.window &&
                     reversal->command.to == frame.space);
        requireProof(forward->moveQualification.has_value());
        const auto original = forward->moveQualification->originalFrame.toJson();
        requireProof(same(frame.original.toJson(), original) && same(frame.requested.toJson(), original));
    }
}

}  // namespace

bool same(const platform::JsonFields::OrderedJson& a, const platform::JsonFields::OrderedJson& b) {
    return ReceiptFiles::encode(a) == ReceiptFiles::encode(b);
}

void lineage(const Ledger& pinned, const Ledger& current, const platform::Uuid& selected) {
    requireProof(current.run == pinned.run);
    requireProof(current.format == pinned.format || current.format == 2);
    requireProof(current.intents.size() <= DurableJournal::kMaxIntents && current.intents.size() >= pinned.intents.size());
    requireProof(JournalLedgerRules::uniqueIDs(current.intents));
    requireProof(current.frameIntents().size() <= DurableJournal::kMaxFrameIntents &&
                 JournalLedgerRules::uniqueIDs(current.frameIntents()));
    requirePinnedIntentsKept(pinned, current);
    requireAppendedReversals(pinned, current);
    requireProof(current.frameIntents().size() >= pinned.frameIntents().size());
    requirePinnedFramesKept(pinned.frameIntents(), current.frameIntents(), selected);
    requireAppendedRestorations(pinned, current, pinned.frameIntents().size());
}

}  // namespace vantoro::NativeOriginalFrameReview
