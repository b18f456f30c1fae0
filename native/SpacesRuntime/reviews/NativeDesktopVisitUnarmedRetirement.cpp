// The unarmed-return retirement's read side: the pins the inspection prints,
// the proof that a child run never armed its return, and the stored receipt's
// check the hold reader repeats.
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"

#include <set>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {
namespace {

namespace Review = NativeDesktopVisitReview;

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

// The only names an unarmed child run may hold, its retirement receipt included.
const std::set<std::string>& unarmedNames() {
    static const std::set<std::string> names = {RunWriterLock::kFileName, DurableJournal::kFileName, Review::kReturnRequest,
                                                DesktopVisitJournal::kRestoreVisits, Review::kUnarmedRetirement};
    return names;
}

bool noContinuations(const DesktopVisitLedger& ledger) { return !ledger.continuations || ledger.continuations->empty(); }

// The request is the one return the review allows, made by another process.
void requireRequest(const Review::ReturnRequest& request, const std::string& reviewSHA, const Review::Review& review,
                    const DesktopVisitLedger& parent) {
    require(request.format == 1 && request.reviewSHA256 == reviewSHA && request.parentRun == review.parentRun);
    require(request.from == review.current && request.to == parent.original);
    require(request.reviewerSourceSHA256 == review.reviewerSourceSHA256);
    require(request.local.generation != 0 && request.local.generation != review.local.generation &&
            request.local.inputEpoch == 0);
    require(DesktopSelectionIdentity::unchangedContents(review.observation, request.before));
}

// The restore journal was made for the request and never armed a selection.
void requireUnarmed(const DesktopVisitLedger& restore, const Review::ReturnRequest& request, const DesktopVisitLedger& parent) {
    require(restore.format == 1 && restore.original == request.from && restore.display == parent.display);
    require(restore.visits.empty() && restore.frameRestores.empty() && noContinuations(restore));
    require(DesktopSelectionIdentity::unchangedContents(restore.baseline, request.before));
}

struct Proof {
    Context context;
    DesktopVisitLedger parent;
};

Proof prove(const std::filesystem::path& directory, const std::string& reviewSHA, const std::string& requestSHA,
            const std::string& visitsSHA, const std::string& intentsSHA) {
    const Review::StoredReview stored = Review::readReview(directory);
    const DesktopVisitLedger parent = Review::validate(stored.review, directory, stored.review.filename);
    require(ReceiptFiles::hash(stored.bytes) == reviewSHA);

    const auto child = Review::childRunOf(directory, stored.review);
    Review::requireChildDirectory(child);
    const std::string requestBytes = ReceiptFiles::read(child / Review::kReturnRequest);
    const std::string visitsBytes = ReceiptFiles::read(child / DesktopVisitJournal::kRestoreVisits);
    const std::string intentsBytes = ReceiptFiles::read(child / DurableJournal::kFileName);
    const auto request = Review::ReturnRequest::fromJson(platform::JsonFields::parse(requestBytes));
    const auto restore = DesktopVisitLedger::fromJson(platform::JsonFields::parse(visitsBytes));
    const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    for (const auto& name : ReceiptFiles::entryNames(child)) require(unarmedNames().contains(name));

    require(ReceiptFiles::hash(requestBytes) == requestSHA && ReceiptFiles::hash(visitsBytes) == visitsSHA &&
            ReceiptFiles::hash(intentsBytes) == intentsSHA);
    requireRequest(request, reviewSHA, stored.review, parent);
    requireUnarmed(restore, request, parent);
    const Ledger ledger = journal.ledger();
    require(ledger.intents.empty() && ledger.frameIntents().empty());
    return Proof{Context{child, stored.review, request}, parent};
}

}  // namespace

std::optional<std::map<std::string, std::string>> pins(const std::filesystem::path& directory) {
    if (!SecureStorage::statNoFollow(directory / Review::kReviewReceipt)) return std::nullopt;
    const Review::StoredReview stored = Review::readReview(directory);
    const auto child = Review::childRunOf(directory, stored.review);
    if (!SecureStorage::statNoFollow(child) || SecureStorage::statNoFollow(child / Review::kReturnComplete)) return std::nullopt;

    std::map<std::string, std::string> found = {
        {"parentReviewSHA256", ReceiptFiles::hash(stored.bytes)},
        {"requestSHA256", ReceiptFiles::hash(ReceiptFiles::read(child / Review::kReturnRequest))},
        {"visitsSHA256", ReceiptFiles::hash(ReceiptFiles::read(child / DesktopVisitJournal::kRestoreVisits))},
        {"intentsSHA256", ReceiptFiles::hash(ReceiptFiles::read(child / DurableJournal::kFileName))},
    };
    context(directory, found.at("parentReviewSHA256"), found.at("requestSHA256"), found.at("visitsSHA256"),
            found.at("intentsSHA256"));
    return found;
}

Context context(const std::filesystem::path& directory, const std::string& reviewSHA, const std::string& requestSHA,
                const std::string& visitsSHA, const std::string& intentsSHA) {
    return prove(directory, reviewSHA, requestSHA, visitsSHA, intentsSHA).context;
}

Context validate(const Receipt& receipt, const std::filesystem::path& directory) {
    const Proof proof =
        prove(directory, receipt.parentReviewSHA256, receipt.requestSHA256, receipt.visitsSHA256, receipt.intentsSHA256);
    const Review::Review& review = proof.context.review;
    const DesktopVisitLedger parent = Review::parent(directory, review.filename).ledger;
    require(receipt.format == 1 && receipt.historicalOutcome == kHistoricalOutcome &&
            receipt.remainingAuthority == kRemainingAuthority && receipt.preparationOutcome == kPreparationOutcome);
    require(BaselinePin::hash(receipt.observation) == receipt.observationSHA256);
    require(Review::admitsOwnerObservation(parent.baseline, receipt.observation, review.source, parent.display, receipt.current));
    require(receipt.navigationFrame.finite() && receipt.reviewerSourceSHA256.size() == 64 && receipt.osBuild == review.osBuild);
    const uint64_t generation = receipt.local.generation;
    require(generation != 0 && generation != proof.context.request.local.generation && generation != review.local.generation &&
            receipt.local.inputEpoch == 0);
    return proof.context;
}

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
