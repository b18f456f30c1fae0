#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/runs/WriterLockReviewPin.h"
#include "native/SpacesRuntime/visits/VisitHoldScope.h"

namespace vantoro {

class DurableJournal;

// What holds a run: its journals, each read from its own files, combined with
// the run's review and retirement receipts. This is the one place that
// combines them; the writer lock and the recovery listing ask it, and so does
// every reader of a run's held state.
namespace RunHolds {

// --- The run journal ("intents.json") ---

// The run's journal opened without creating anything, with the run's
// retirement receipts as its write check; nothing when the run has no
// "intents.json" (it has recorded no effect). The directory must be a private
// directory (JournalError::unsafeStorage).
std::unique_ptr<DurableJournal> openRecordedJournal(const std::filesystem::path& run);

// The move intents still owed after the review receipts: none for an
// owned-display ledger or once the owner-arrangement retirement is complete.
// The file must be unchanged (JournalError::unresolved); a receipt that does
// not validate is thrown, so one bad receipt holds the run.
std::vector<Intent> activeMoveIntents(const DurableJournal& journal);
// The frame intents still owed after the review receipts, as above.
std::vector<FrameIntent> activeFrameIntents(const DurableJournal& journal);
// The frame intents of `ledger` (the bytes of the run's "intents.json" as a
// review read them) still owed after the review receipts: none once the
// owner-arrangement retirement is complete. A receipt that does not validate
// is thrown.
std::vector<FrameIntent> activeFrameIntents(const std::filesystem::path& run, const std::string& ledger);
// Whether the owned-display record holds the run: it holds by itself and no
// retirement that ends it is complete. Never false on doubt.
bool ownedDisplayHolds(const DurableJournal& journal);
// Whether the journal holds effects forward: an unsettled or leased intent,
// an unknown frame write, an owned-display hold, or any error while reading
// them. Never throws.
bool journalHoldsForward(const DurableJournal& journal);
// Whether the journal still holds authority its run's recovery must settle:
// an owned-display hold, an unrestored frame intent, an unsettled or leased
// move, or a confirmed forward move not yet reversed or relinquished. Errors
// of the reads are thrown.
bool hasRecoverableAuthority(const DurableJournal& journal);

// --- The desktop-visit journals ---

// The hold of all visit journals of a run: none once the owner-arrangement
// retirement is complete; otherwise a closed-frame receipt is validated, a
// partial-frame correction under way holds, the census-return retirement is
// validated, and then any of the five journals may hold (frame restores
// included). Unreadable or invalid files throw.
bool visitJournalsHold(const std::filesystem::path& run);
// The hold of one visit journal: the singleton journal's hold ends with its
// review's retirement and the census journal's with the census-return
// retirement (each asked first, its error thrown); otherwise an absent file
// holds nothing, a census without visits holds until its empty-census
// retirement, and the journal's own records decide.
bool visitJournalHolds(const std::filesystem::path& run, const std::string& filename, VisitHoldScope scope);
// The navigation hold of one visit journal (frame restores not counted): none
// once the owner-arrangement retirement is complete; another name is
// JournalError::invalidProof.
bool visitNavigationHolds(const std::filesystem::path& run, const std::string& filename);

// --- The display teardown ---

// Whether the run's display teardown holds: none once its automatic
// retirement or a pinned review is complete, otherwise as the teardown
// journal's own files say. Every error is thrown.
bool teardownHolds(const std::filesystem::path& run);
// Every run under `root` (by default the run root) must be a private
// directory (JournalError::unsafeStorage) whose teardown does not hold
// (JournalError::recoveryOnly). A missing root passes.
void requireNoPendingTeardown(const std::filesystem::path& root);
void requireNoPendingTeardown();

// --- Whole runs ---

// Whether `run` still needs recovery: a teardown or navigation hold, a forward
// hold of the visit journals, or recoverable authority in the run's journal.
bool owesRecovery(const std::filesystem::path& run);
// Whether `run` refuses a new writer: its teardown holds (for the run under
// review `pin` replaces that rule by its pinned check, which must pass), its
// fullscreen navigation holds, its owned display holds (unless it is the run
// under review), or, unless dirty siblings are allowed or it is the run under
// review, its journals hold effects forward. The error of a reader or a
// pinned check is thrown.
bool refusesWriter(const std::filesystem::path& run, const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings,
                   const std::optional<WriterLockReviewPin>& pin);

}  // namespace RunHolds
}  // namespace vantoro
