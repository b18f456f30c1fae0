#include "native/SpacesRuntime/recovery/NativePartialFrameCorrection.h"

#include <memory>
#include <optional>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/ReviewedPosition.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/retiring/NativePartialFrameRestoreReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativePartialFrameRestoreReview {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

// Whether `file` still reads through the guarded read and hashes to `pin`; a read that fails does not.
bool stillHashes(const std::filesystem::path& file, const std::string& pin) {
    try {
        return ReceiptFiles::hash(ReceiptFiles::read(file)) == pin;
    } catch (const std::exception&) {
        return false;
    }
}

// The authority the session acts under: this process's, for as long as no
// local input was counted and both receipts the correction rests on are
// unchanged. Each call reads them afresh.
NativeSpacesSession::LocalAuthority authorityWhileUnchanged(std::shared_ptr<const Guard> guard, std::filesystem::path directory,
                                                            std::string receiptSHA, std::string ownerReceiptSHA) {
    return [guard = std::move(guard), directory = std::move(directory), receiptSHA = std::move(receiptSHA),
            ownerReceiptSHA = std::move(ownerReceiptSHA)]() -> std::optional<LocalSpaceAuthority> {
        if (guard->epoch() != 0 || !stillHashes(directory / kReceiptName, receiptSHA) ||
            !stillHashes(directory / NativeOriginalFrameReview::kReceiptName, ownerReceiptSHA))
            return std::nullopt;
        return ReviewerAuthority::ofThisProcessIfKnown();
    };
}

// The receipt, this build and the run as the receipt recorded them, before any effect.
Receipt admittedReceipt(const std::filesystem::path& directory, const std::string& receiptSHA, const std::string& reviewerSHA,
                        const Incident& incident) {
    const std::string bytes = ReceiptFiles::read(directory / kReceiptName);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    JournalError::require(ReceiptFiles::hash(bytes) == receiptSHA && host.nativeSourceSHA256 == reviewerSHA, Case::invalidProof);
    const Receipt receipt = Receipt::fromJson(platform::JsonFields::parse(bytes));
    const auto observed = observation(directory, incident);
    validate(receipt, directory, observed.ledger, incident);
    JournalError::require(
        BaselinePin::hash(observed.snapshot) == receipt.observationSHA256 && observed.frame == receipt.observedFrame,
        Case::invalidProof);
    return receipt;
}

// After the session's write: nothing may have changed under it and the run must be released.
void requireCorrected(const std::filesystem::path& directory, const std::string& receiptSHA, const Incident& incident,
                      const Guard& guard) {
    const auto verified = [](bool condition) { JournalError::require(condition, Case::unresolved); };
    verified(guard.epoch() == 0 && incidentDisplay(incident));
    verified(ReceiptFiles::hash(ReceiptFiles::read(directory / kReceiptName)) == receiptSHA);
    verified(!requiresHold(directory, incident));
    const auto observed = NativeOriginalFrameReview::observeConfirmedFrame(directory, incident.frameID);
    verified(observed.current == incident.space && observed.frame == incident.target);
    verified(guard.epoch() == 0);
}

}  // namespace

QCoro::Task<void> correct(std::filesystem::path directory, std::string receiptSHA, std::string reviewerSHA, Incident incident) {
    const Receipt receipt = admittedReceipt(directory, receiptSHA, reviewerSHA, incident);
    NativeSpacesSession session(directory, NativeSpacePolicy::ownerQualification);
    const auto guard = std::make_shared<const Guard>();
    ReviewedPosition reviewed{incident.frameID, incident.ledgerSHA256, receipt.observedFrame, receipt.observation};
    auto correcting = session.correctReviewedPartialPosition(
        std::move(reviewed), authorityWhileUnchanged(guard, directory, receiptSHA, incident.ownerReceiptSHA256));
    co_await correcting;
    requireCorrected(directory, receiptSHA, incident, *guard);
}

}  // namespace vantoro::NativePartialFrameRestoreReview
