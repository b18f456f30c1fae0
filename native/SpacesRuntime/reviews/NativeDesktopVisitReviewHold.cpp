// The desktop-visit review's hold reader: a reviewed parent run stops holding
// only once its child run proves the return to the original Space, or that
// the return never armed and was retired.
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

// The only files a child run that completed a fresh return may hold.
const std::set<std::string>& childNames() {
    static const std::set<std::string> names = {RunWriterLock::kFileName, DurableJournal::kFileName, DesktopVisitJournal::kRestoreVisits,
                                                kReturnRequest, kReturnComplete};
    return names;
}

struct ChildRun {
    std::string requestBytes;
    ReturnRequest request;
    ReturnComplete completion;
    DesktopVisitLedger restore;
    Ledger journal;
    std::set<std::string> names;
};

ChildRun readChild(const std::filesystem::path& child) {
    ChildRun run;
    run.requestBytes = ReceiptFiles::read(child / kReturnRequest);
    run.request = ReturnRequest::fromJson(platform::JsonFields::parse(run.requestBytes));
    run.completion = ReturnComplete::fromJson(platform::JsonFields::parse(ReceiptFiles::read(child / kReturnComplete)));
    run.restore = DesktopVisitLedger::fromJson(platform::JsonFields::parse(ReceiptFiles::read(child / DesktopVisitJournal::kRestoreVisits)));
    run.journal = DurableJournal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly()).ledger();
    run.names = ReceiptFiles::entryNames(child);
    return run;
}

// The child run made exactly the return the review asked for, and nothing else.
void requireFreshReturn(const ChildRun& child, const Review& review, const std::string& reviewSHA256, const DesktopVisitLedger& parent) {
    const ReturnRequest& request = child.request;
    const ReturnComplete& completion = child.completion;
    const DesktopVisitLedger& restore = child.restore;
    for (const auto& name : child.names) requireProof(childNames().contains(name));
    requireProof(request.format == 1 && request.parentRun == review.parentRun);
    requireProof(request.reviewSHA256 == reviewSHA256);
    requireProof(request.from == review.current && request.to == parent.original);
    requireProof(DesktopSelectionIdentity::unchangedContents(review.observation, request.before));
    requireProof(request.local.generation != 0 && request.local.generation != review.local.generation &&
                 request.local.inputEpoch == 0);
    requireProof(request.reviewerSourceSHA256.size() == 64 && request.reviewerSourceSHA256 == review.reviewerSourceSHA256);
    requireProof(completion.format == 1 && completion.requestSHA256 == ReceiptFiles::hash(child.requestBytes) &&
                 completion.reviewSHA256 == reviewSHA256);
    requireProof(completion.observedCurrent == request.to &&
                 DesktopSelectionIdentity::unchangedContents(request.before, completion.after));
    requireProof(completion.reviewerSourceSHA256 == request.reviewerSourceSHA256);
    requireProof(restore.format == 1);
    requireProof(completion.navigationFrame.finite());
    requireProof(restore.visits.size() == 1);
    const DesktopVisitRecord& visit = restore.visits.front();
    requireProof(visit.phase == DesktopVisitRecord::Phase::confirmed && visit.from == request.from && visit.to == request.to);
    requireProof(visit.observedSpaces && DesktopSelectionIdentity::sameDescriptors(*visit.observedSpaces, request.before.spaces));
    requireProof(restore.original == request.from && restore.display == parent.display);
    requireProof(restore.frameRestores.empty() && (!restore.continuations || restore.continuations->empty()));
    requireProof(DesktopSelectionIdentity::unchangedContents(restore.baseline, request.before));
    requireProof(child.journal.intents.empty() && child.journal.frameIntents().empty());
}

}  // namespace

StoredReview readReview(const std::filesystem::path& directory) {
    StoredReview stored;
    stored.bytes = ReceiptFiles::read(directory / kReviewReceipt);
    stored.review = Review::fromJson(platform::JsonFields::parse(stored.bytes));
    return stored;
}

std::filesystem::path childRunOf(const std::filesystem::path& directory, const Review& review) {
    return RunPaths::standardized(std::filesystem::absolute(directory)).parent_path() / review.childRun.string();
}

void requireChildDirectory(const std::filesystem::path& child) {
    const auto status = SecureStorage::statNoFollow(child);
    JournalError::require(status && SecureStorage::isPrivateDirectory(*status) && ReceiptFiles::reachedWithoutLinks(child),
                          JournalError::Case::unsafeStorage);
}

bool completedRetirement(const std::filesystem::path& directory, const std::string& filename) {
    if (!ReceiptFiles::existsFollowingLinks(directory / kReviewReceipt)) return false;
    const StoredReview stored = readReview(directory);
    const DesktopVisitLedger parentLedger = validate(stored.review, directory, filename);

    const auto child = childRunOf(directory, stored.review);
    // An unarmed-return retirement is judged before any completion.
    if (ReceiptFiles::existsFollowingLinks(child / kUnarmedRetirement)) {
        const auto receipt = NativeDesktopVisitUnarmedRetirement::Receipt::fromJson(
            platform::JsonFields::parse(ReceiptFiles::read(child / kUnarmedRetirement)));
        NativeDesktopVisitUnarmedRetirement::validate(receipt, directory);
        return true;
    }
    if (!ReceiptFiles::existsFollowingLinks(child / kReturnComplete)) return false;
    requireChildDirectory(child);
    requireFreshReturn(readChild(child), stored.review, ReceiptFiles::hash(stored.bytes), parentLedger);
    return true;
}

}  // namespace vantoro::NativeDesktopVisitReview
