#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestoration.h"

#include <memory>
#include <optional>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestorationProof.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

// What the restoration's authority rests on: no local input since it began,
// the closed-frame receipt as it was, and the reviewed receipt unchanged.
// Each check is read afresh; a read that fails counts as a failed check.
class RestorationValidity {
public:
    RestorationValidity(std::filesystem::path directory, std::string receiptSHA, std::optional<std::string> closedFrame,
                        std::shared_ptr<const Guard> guard)
        : directory_(std::move(directory)),
          receiptSHA_(std::move(receiptSHA)),
          closedFrame_(std::move(closedFrame)),
          guard_(std::move(guard)) {}

    bool stillValid() const { return guard_->epoch() == 0 && NativeClosedFrameReview::unchanged(directory_, closedFrame_); }

    std::optional<LocalSpaceAuthority> localAuthority() const {
        if (!stillValid() || !receiptUnchanged()) return std::nullopt;
        return ReviewerAuthority::ofThisProcessIfKnown();
    }

private:
    bool receiptUnchanged() const {
        try {
            return ReceiptFiles::hash(ReceiptFiles::read(directory_ / kReceiptName)) == receiptSHA_;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::filesystem::path directory_;
    std::string receiptSHA_;
    std::optional<std::string> closedFrame_;
    std::shared_ptr<const Guard> guard_;
};

}  // namespace

QCoro::Task<void> restore(std::filesystem::path directory, std::string receiptSHA, std::string reviewerSHA) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const std::string receipt = ReceiptFiles::read(directory / kReceiptName);
    JournalError::require(ReceiptFiles::hash(receipt) == receiptSHA, Case::invalidProof);
    JournalError::require(host.nativeSourceSHA256 == reviewerSHA, Case::invalidProof);
    NativeSpacesSession session(directory, NativeSpacePolicy::ownerQualification);
    const auto guard = std::make_shared<const Guard>();
    const auto validity = std::make_shared<const RestorationValidity>(directory, receiptSHA,
                                                                      NativeClosedFrameReview::bytesIfPresent(directory), guard);
    NativeClosedFrameReview::requireContinuedAbsence(directory);

    NativeSpacesSession::LocalAuthority authority = [validity] { return validity->localAuthority(); };
    RestoreRouting routing = RestoreRouting::direct([directory] { NativeClosedFrameReview::requireContinuedAbsence(directory); });
    auto restoring = session.restore(NativeSpacesSession::LocalAction::authorized, std::move(authority), std::move(routing));
    co_await restoring;
    requireCurrentRestorationComplete(
        directory, receiptSHA,
        [&session](const std::set<Window>& windows) { return session.localRestorationObservation(windows); },
        [validity] { return validity->stillValid(); });
}

}  // namespace vantoro::NativeOriginalFrameReview
