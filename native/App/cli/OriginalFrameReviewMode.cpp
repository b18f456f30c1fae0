#include "native/App/cli/OriginalFrameReviewMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestoration.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli::OriginalFrameReviewMode {
namespace {

namespace Review = NativeOriginalFrameReview;

constexpr const char* kRestore = "--restore-after-original-frame-review";
constexpr const char* kInspectPrefix = "--inspect-";
constexpr const char* kOwnerFrame = "owner-frame";
constexpr const char* kOriginalWord = "retain-historical-unknown-relinquish-frame";
constexpr const char* kOwnerWord = "retain-historical-unknown-preserve-owner-frame";

constexpr const char* kOriginalReviewed =
    "Current original frame observed; only this frame authority relinquished. Historical effect remains unknown. No frame or "
    "desktop action was issued.";
constexpr const char* kOwnerReviewed =
    "Current owner frame retained; only this frame authority relinquished. Historical effect remains unknown. No frame or "
    "desktop action was issued.";
constexpr const char* kRestored =
    "Remaining active obligations restored; reviewed/closed frame authority relinquished, not physically restored.";
constexpr const char* kReviewHeld = "Original frame review held; no action was replayed. ";
constexpr const char* kRestoreHeld = "Fresh local restoration held; preserve all receipts. ";

bool ownerFrame(const std::string& option) { return option.find(kOwnerFrame) != std::string::npos; }

// The dispatch admitted only a UUID at position 3.
platform::Uuid frameOf(const ArgumentVector& arguments) {
    const auto frame = platform::Uuid::parse(arguments.at(3));
    JournalError::require(frame.has_value(), JournalError::Case::invalidProof);
    return *frame;
}

// The number first, then the word, then the manifest: a refused command never opens the file.
Review::ReviewPins reviewPins(const ArgumentVector& a, bool owner) {
    Review::ReviewPins pins;
    pins.current = ReviewOperands::currentNumber(a.at(9));
    const std::string& word = owner ? a.at(11) : a.at(10);
    JournalError::require(word == (owner ? kOwnerWord : kOriginalWord), JournalError::Case::invalidProof);
    pins.ledgerSHA = a.at(4);
    pins.originalSHA = a.at(5);
    pins.reviewerSHA = a.at(7);
    pins.observationSHA = a.at(8);
    pins.kind = owner ? Review::KindPin::currentOwnerFrame(a.at(10)) : Review::KindPin::currentOriginal();
    pins.original = ReviewOperands::plainManifest(a.at(6));
    return pins;
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    const std::string& option = arguments.at(1);
    if (option == kRestore) {
        auto restoration = Review::restore(directory, arguments.at(3), arguments.at(4));
        co_await restoration;
        co_return kRestored;
    }
    const bool owner = ownerFrame(option);
    const auto kind = owner ? Review::ReviewKind::currentOwnerFrame : Review::ReviewKind::currentOriginal;
    if (option.rfind(kInspectPrefix, 0) == 0) co_return Review::inspect(directory, frameOf(arguments), kind);
    auto review = Review::review(directory, frameOf(arguments), reviewPins(arguments, owner));
    co_await review;
    co_return owner ? kOwnerReviewed : kOriginalReviewed;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) {
    const char* heldPrefix = arguments.at(1) == kRestore ? kRestoreHeld : kReviewHeld;
    return ReviewOperands::performOnRun(std::move(arguments), perform, heldPrefix);
}

}  // namespace vantoro::cli::OriginalFrameReviewMode
