// The native-fullscreen source's way back at stop: captured before the
// display changes (from the navigation token, or from an adaptation
// interrupted before its navigation), then carried out once the physical
// display is back, under the local authority of that moment. A private
// display that was prepared but never created is forgotten here too.
#include <limits>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureCleanupRun.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {
namespace {

// The generation a return's authority carries once the capture moved on:
// no plan was made under it, so nothing passes.
constexpr uint64_t kSupersededGeneration = std::numeric_limits<uint64_t>::max();

}  // namespace

void CaptureController::captureFullscreenReturnAtStop(const CaptureCleanupRun& run) {
    if (fullscreenSource_.pendingReturn()) return;
    const auto stopGeneration = static_cast<uint64_t>(run.stopGeneration);
    const auto& token = fullscreenSource_.navigationToken();
    if (token && run.cleanupSession && virtual_) {
        const uint64_t interaction = windows_.interactionRevision();
        const auto plan = run.cleanupSession->captureFullscreenReturn(*token, [this, stopGeneration] {
            return Authority{stopGeneration, windows_.interactionRevision(), true};
        });
        if (plan) {
            fullscreenSource_.keepReturn(
                PendingFullscreenReturn{run.cleanupSession, *plan, virtual_->physicalDisplayID(), {stopGeneration, interaction}});
            return;
        }
    }
    const auto& adaptation = fullscreenSource_.adaptation();
    if (!adaptation) return;
    // Local input since the adaptation was prepared: the owner has the Mac
    // and no Space is selected on their behalf.
    if (windows_.interactionRevision() != adaptation->preparation.inputEpoch) {
        fullscreenSource_.dropAdaptation();
        return;
    }
    fullscreenSource_.keepReturn(interruptedFullscreenReturn(run));
}

std::optional<PendingFullscreenReturn> CaptureController::interruptedFullscreenReturn(const CaptureCleanupRun& run) {
    const OwnedFullscreenAdaptation& adaptation = *fullscreenSource_.adaptation();
    const uint64_t interaction = windows_.interactionRevision();
    if (!virtual_ || virtual_->displayID() == 0 || virtual_ != adaptation.adapter ||
        interaction != adaptation.preparation.inputEpoch) {
        return std::nullopt;
    }
    // Without a session of the capture the return journals in a run of its own.
    const auto session = run.cleanupSession ? run.cleanupSession
                                            : std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(),
                                                                                    NativeSpacePolicy::ownerQualification);
    const auto stopGeneration = static_cast<uint64_t>(run.stopGeneration);
    const uint32_t physical = virtual_->physicalDisplayID();
    const uint32_t display = virtual_->displayID();
    const auto plan =
        session->captureInterruptedFullscreenReturn(adaptation.preparation, physical, display, display, [this, stopGeneration] {
            return Authority{stopGeneration, windows_.interactionRevision(), true};
        });
    if (!plan) return std::nullopt;
    return PendingFullscreenReturn{session, *plan, physical, {stopGeneration, interaction}};
}

void CaptureController::forgetUncreatedOwnedDisplay() {
    if (!virtual_ || virtual_->displayID() != 0) return;
    // A protected ownership that cannot be dropped keeps the adapter for the
    // display stages.
    if (virtual_->physicalDisplayID() != 0 && !virtual_->discardUncreatedNativeFullscreenOwnership()) return;
    if (ownedDisplay_) {
        const bool cancelled = ownedDisplay_->surface == 0 && ownedDisplay_->session->cancelPreparedOwnedDisplayIfUnarmed();
        if (!cancelled) throw MacError::message(CaptureStopTexts::displayPreparationArmed);
        ownedDisplay_.reset();
    }
    virtual_.reset();
    fullscreenSource_.forgetOriginal();
}

QCoro::Task<void> CaptureController::finishFullscreenReturn(int64_t generation,
                                                            const NativeFullscreenTeardownJournal* displayTeardown) {
    if (!fullscreenSource_.pendingReturn()) co_return;
    if (generation_ != generation) throw platform::CancellationError();
    // Read afresh each time the session asks: local input counts the moment it happens.
    const auto authority = [this, generation] {
        const uint64_t current = generation_ == generation ? static_cast<uint64_t>(generation) : kSupersededGeneration;
        return Authority{current, windows_.interactionRevision(), true};
    };
    const Authority now = authority();
    switch (fullscreenSource_.renewReturn({now.generation, now.inputEpoch}, authority)) {
        case PendingFullscreenReturn::Renewal::ready: break;
        case PendingFullscreenReturn::Renewal::droppable: fullscreenSource_.endReturn(); co_return;
        case PendingFullscreenReturn::Renewal::needsReview:
            throw MacError::message(CaptureStopTexts::fullscreenReturnNeedsReview);
    }
    // A copy: the session and plan stay with this return whatever becomes of the kept one meanwhile.
    const PendingFullscreenReturn pending = *fullscreenSource_.pendingReturn();
    auto restoring = pending.restore(authority, displayTeardown);
    co_await std::move(restoring);
    fullscreenSource_.endReturn();
}

}  // namespace vantoro
