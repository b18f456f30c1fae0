#include "native/SpacesRuntime/runs/RecoveredRestoreGate.h"

#include <algorithm>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::RecoveredRestoreGate {
namespace {

using Case = JournalError::Case;

constexpr size_t kMaxReceiptFiles = 128;
constexpr size_t kMaxReceiptBytes = 500'000;

bool startsWith(const std::string& name, std::string_view prefix) { return name.rfind(prefix, 0) == 0; }

// The confirmed-frame and current-closure receipt files of the run.
size_t countReviewReceipts(const std::filesystem::path& directory) {
    size_t files = 0;
    size_t bytes = 0;
    for (const std::string& name : ReceiptFiles::entryNames(directory)) {
        if (!startsWith(name, RunReviewReceipts::kConfirmedFramePrefix) &&
            !startsWith(name, RunReviewReceipts::kCurrentClosurePrefix)) {
            continue;
        }
        const auto status = SecureStorage::statNoFollow(directory / name);
        JournalError::require(status.has_value(), Case::unsafeStorage);
        ++files;
        bytes += static_cast<size_t>(status->st_size);
        JournalError::require(files <= kMaxReceiptFiles && bytes <= kMaxReceiptBytes, Case::bound);
    }
    return files;
}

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
    const size_t reviewReceipts = countReviewReceipts(directory);
    if (!allowConfirmedOnly) {
        // This build cannot judge a current-closure receipt: a present one holds.
        ReceiptFiles::refuseAnyPrefixed(directory, RunReviewReceipts::kCurrentClosurePrefix);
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
