#include "native/SpacesRuntime/session/NativeSpacesSession.h"

#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro {

NativeSpacesSession::NativeSpacesSession(std::filesystem::path directory, NativeSpacePolicy policy,
                                         ProspectiveCreateProvider provider)
    : directory_(std::move(directory)),
      adapter_(std::make_shared<NativeSpaceAdapter>(policy, directory_)),
      journal_(directory_, JournalOpening::createIfMissing, RunRetirementReceipts::check()),
      usesAutomaticStickyQualification_(!provider),
      prospectiveCreateProvider_(std::move(provider)) {
    // A run that already had a journal may hold effects of another session:
    // nothing new happens here until it has been reviewed.
    awaitingReview_ = journal_.recovered();
}

void NativeSpacesSession::requireAutomaticSetupReady() {
    if (NativeOwnedStickyCalibration::busy() || NativeOwnedStickyCalibration::cleanupRequired()) {
        throw OwnedStickyCalibrationFailure(OwnedStickyCalibrationFailure::Case::cleanupRequired);
    }
}

uint64_t NativeSpacesSession::diagnosticProcessEpoch(int32_t pid) { return VTNativeSpaceBridge::processEpoch(pid); }

}  // namespace vantoro
