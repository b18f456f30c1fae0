#include "native/SpacesRuntime/runs/RecoveredRestoreGate.h"

#include <algorithm>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::RecoveredRestoreGate {
namespace {

using Case = JournalError::Case;

bool frameReceiptPresent(const std::filesystem::path& directory) {
    if (SecureStorage::statNoFollow(directory / NativeOriginalFrameReview::kReceiptName)) return true;
    return NativeClosedFrameReview::bytesIfPresent(directory).has_value();
}

void requireConfirmedFitVisits(const std::filesystem::path& directory) {
    // Decoded here rather than through the journal's own reader, whose format
    // and size limits would call a journal the gate must refuse corrupt.
    const DesktopVisitLedger visits =
        DesktopVisitLedger::fromJson(platform::JsonFields::parse(ReceiptFiles::read(directory / DesktopVisitJournal::kVisits)));
    const bool confirmed = std::all_of(visits.visits.begin(), visits.visits.end(), [](const DesktopVisitRecord& visit) {
        return visit.phase == DesktopVisitRecord::Phase::confirmed;
    });
    JournalError::require(visits.format == 1 && !visits.visits.empty() &&
                              visits.visits.size() <= DesktopVisitJournal::kMaxVisits && confirmed &&
                              visits.frameRestores.empty(),
                          Case::invalidProof);
}

}  // namespace

bool permits(const std::filesystem::path& directory, const std::string& currentLedger, bool allowConfirmedOnly) {
    const Ledger source = NativeOriginalFrameReview::source(currentLedger);
    const bool ownerRetired = NativeOwnerArrangementRetirement::completed(directory);
    const std::vector<FrameIntent> active =
        ownerRetired ? std::vector<FrameIntent>{} : RunReviewReceipts::activeFrames(directory, currentLedger);
    const bool frameReceipt = frameReceiptPresent(directory);
    const size_t reviewReceipts = NativeCurrentClosureReview::receiptFiles(directory).size();
    if (!allowConfirmedOnly) {
        // A closed window's state stands as it is: only the confirmed-current
        // restoration may act on such a run.
        if (!NativeCurrentClosureReview::receipts(directory, currentLedger).empty()) return false;
        if (reviewReceipts == 0 && !frameReceipt) return false;
    }
    const bool framesConfirmed =
        std::all_of(active.begin(), active.end(), [](const FrameIntent& frame) { return frame.phase == IntentPhase::confirmed; });
    const bool intentsSettled = std::all_of(source.intents.begin(), source.intents.end(), [](const Intent& intent) {
        return intent.phase == IntentPhase::confirmed && !intent.compatLease;
    });
    JournalError::require(framesConfirmed && intentsSettled, Case::invalidProof);
    requireConfirmedFitVisits(directory);
    return true;
}

}  // namespace vantoro::RecoveredRestoreGate
