#include "native/App/cli/ConfirmedFrameReviewMode.h"

#include <map>
#include <string>
#include <utility>

#include "native/App/cli/ReviewOperands.h"
#include "native/SpacesRuntime/recovery/NativeConfirmedCurrentRestoration.h"
#include "native/SpacesRuntime/retiring/NativeConfirmedFrameReviewSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::cli::ConfirmedFrameReviewMode {
namespace {

namespace Review = NativeConfirmedFrameReview;

constexpr const char* kInspect = "--inspect-confirmed-current-frame";
constexpr const char* kReview = "--review-confirmed-current-frame";
constexpr const char* kPins = "--confirmed-current-restoration-pins";
constexpr const char* kReviewWord = "retain-confirmed-history-relinquish-current-frame";
// Each restoration option names what the operator acknowledges.
const std::map<std::string, std::string> kRestoreWords{
    {"--restore-after-confirmed-current-review", "restore-still-owned-retain-divergent-geometry"},
    {"--restore-reviewed-current-state", "restore-still-owned-retain-current-and-closed-authority"},
};

constexpr const char* kReviewed =
    "Current frame authority relinquished. Confirmed history and MOVE obligations are retained; no OS effect was issued.";
constexpr const char* kRestored =
    "Remaining owned obligations restored or positively relinquished; reviewed current/closed authority retained as "
    "relinquished. Historical layout was not restored.";
constexpr const char* kHeld = "Confirmed-current frame review/restoration held; preserve every receipt. ";

// Position 3 must be a UUID written in upper case.
platform::Uuid frameOf(const ArgumentVector& arguments) {
    const auto frame = platform::Uuid::parse(arguments.at(3));
    JournalError::require(frame.has_value() && frame->string() == arguments.at(3), JournalError::Case::invalidProof);
    return *frame;
}

// The frame id and the word first, then the manifest: a refused command never opens the file.
Review::ReviewPins reviewPins(const ArgumentVector& a) {
    frameOf(a);
    JournalError::require(a.at(10) == kReviewWord, JournalError::Case::invalidProof);
    Review::ReviewPins pins;
    pins.ledgerSHA = a.at(4);
    pins.observationSHA = a.at(5);
    pins.frameSHA = a.at(6);
    pins.reviewerSHA = a.at(7);
    pins.originalSHA = a.at(8);
    pins.original = ReceiptFiles::readManifest(a.at(9));
    return pins;
}

QCoro::Task<std::string> restoreRun(const ArgumentVector& arguments, const std::filesystem::path& directory) {
    const auto word = kRestoreWords.find(arguments.at(1));
    JournalError::require(word != kRestoreWords.end() && arguments.at(6) == word->second, JournalError::Case::invalidProof);
    auto restoration = Review::restore(directory, arguments.at(3), arguments.at(4), arguments.at(5));
    co_await restoration;
    co_return kRestored;
}

// Runs the mode's one operation and answers what it prints on success.
QCoro::Task<std::string> perform(ArgumentVector arguments, std::filesystem::path directory) {
    const std::string& option = arguments.at(1);
    if (option == kInspect) co_return Review::inspect(directory, frameOf(arguments));
    if (option == kPins) co_return Review::restorationPins(directory);
    if (option == kReview) {
        auto review = Review::review(directory, frameOf(arguments), reviewPins(arguments));
        co_await review;
        co_return kReviewed;
    }
    auto restoration = restoreRun(arguments, directory);
    co_return co_await restoration;
}

}  // namespace

QCoro::Task<int> run(ArgumentVector arguments) { return ReviewOperands::performOnRun(std::move(arguments), perform, kHeld); }

}  // namespace vantoro::cli::ConfirmedFrameReviewMode
