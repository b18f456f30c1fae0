#include "native/SpacesRuntime/session/NativeMoveGeometryRestore.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::NativeMoveGeometryRestore {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;

constexpr int kReadBacks = 12;

bool journaled(const std::vector<Intent>& intents, const Intent& intent) {
    return std::find(intents.begin(), intents.end(), intent) != intents.end();
}

// The two intents are in the journal as given and are a confirmed move and its confirmed reverse.
void requirePair(const DurableJournal& journal, const Intent& original, const Intent& reverse) {
    const std::vector<Intent> intents = journal.intents();
    const Command& out = original.command;
    const Command& back = reverse.command;
    const bool pair = journaled(intents, original) && journaled(intents, reverse) && original.phase == IntentPhase::confirmed &&
                      reverse.phase == IntentPhase::confirmed && reverse.reverseOf == original.id && out.isMove() &&
                      back.isMove() && back.window == out.window && back.from == out.to && back.to == out.from &&
                      reverse.after.has_value() && original.moveQualification &&
                      original.moveQualification->acceptedFrame.has_value();
    JournalError::require(pair, Case::invalidProof);
}

}  // namespace

QCoro::Task<void> restore(Intent original, Intent reverse, DesktopVisitAdapter& adapter, DurableJournal& journal,
                          uint32_t display, std::function<Authority()> authority, platform::CancellationToken cancellation) {
    requirePair(journal, original, reverse);
    const Window window = original.command.window;
    const uint64_t home = original.command.from;
    const FrameBox before = original.moveQualification->originalFrame;
    const FrameBox accepted = *original.moveQualification->acceptedFrame;
    const Authority initial = authority();
    const uint64_t current = adapter.current(display);
    const Rect bounds = adapter.bounds(display);
    const Snapshot there = adapter.snapshot();
    NativeSpaceFailure::require(DesktopSelectionIdentity::unchangedContents(*reverse.after, there), Failure::identityChanged);
    const auto membership = there.membership.find(window);
    NativeSpaceFailure::require(membership != there.membership.end() && membership->second == std::set<uint64_t>{home},
                                Failure::cancelled);
    // The display, its desktop and the authority exactly as they were read first.
    const std::function<bool()> unchanged = [&, initial, current, bounds] {
        if (cancellation.isCancelled() || !initial.leaseValid) return false;
        const Authority now = authority();
        if (!now.leaseValid || now.generation != initial.generation || now.inputEpoch != initial.inputEpoch) return false;
        if (adapter.current(display) != current || adapter.bounds(display) != bounds) return false;
        try {
            const Snapshot seen = adapter.selectionSnapshot();
            return seen.spaces == there.spaces && seen.membership == there.membership;
        } catch (const std::exception&) {
            return false;
        }
    };
    NativeSpaceFailure::require(unchanged(), Failure::cancelled);
    const Rect frame = adapter.frame(window);
    if (before.matches(frame)) co_return;
    JournalError::require(accepted.matches(frame), Case::invalidProof);
    const platform::Uuid id = journal.prepareMoveGeometryRestore(original.id, reverse.id, frame);
    NativeSpaceFailure::require(unchanged(), Failure::cancelled);
    journal.markFrameUnknown(id);
    co_await adapter.setFrame(window, before.rect(), home, FrameBox::from(frame), unchanged, cancellation);
    for (int read = 0; read < kReadBacks; ++read) {
        co_await adapter.pause(cancellation);
        NativeSpaceFailure::require(unchanged(), Failure::cancelled);
        const Rect now = adapter.frame(window);
        if (!before.matches(now)) continue;
        journal.appliedFrame(id, now);
        journal.restoredFrame(id);
        co_return;
    }
    throw JournalError(Case::unresolved);
}

}  // namespace vantoro::NativeMoveGeometryRestore
