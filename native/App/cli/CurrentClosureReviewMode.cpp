#include "native/App/cli/CurrentClosureReviewMode.h"

#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/retiring/NativeCurrentClosureReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::cli::CurrentClosureReviewMode {
namespace {

namespace Review = NativeCurrentClosureReview;

constexpr const char* kInspect = "--inspect-current-closure";
constexpr const char* kWord = "relinquish-closed-current-authority-retain-confirmed-history";
constexpr const char* kReviewed =
    "Closed current authority relinquished. Confirmed history is unchanged; no OS effect was issued.";
constexpr const char* kHeld = "Current closure review held; preserve all history. ";

// The dispatch admitted only a canonical UUID at position 3.
platform::Uuid anchorOf(const ArgumentVector& arguments) {
    const auto anchor = platform::Uuid::parse(arguments.at(3));
    JournalError::require(anchor.has_value(), JournalError::Case::invalidProof);
    return *anchor;
}

// The word first, then the manifest: a refused command never opens the file.
Review::ReviewPins reviewPins(const ArgumentVector& a) {
    JournalError::require(a.at(9) == kWord, JournalError::Case::invalidProof);
    Review::ReviewPins pins;
    pins.ledgerSHA = a.at(4);
    pins.observationSHA = a.at(5);
    pins.reviewerSHA = a.at(6);
    pins.originalSHA = a.at(7);
    pins.original = ReceiptFiles::readManifest(a.at(8));
    return pins;
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    if (arguments.at(1) == kInspect) co_return Review::inspect(directory, anchorOf(arguments));
    auto review = Review::review(directory, anchorOf(arguments), reviewPins(arguments));
    co_await review;
    co_return kReviewed;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::CurrentClosureReviewMode
