#include <unistd.h>

#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;

bool ownedByThisProcess(const NativeOwnedDisplayBinding& binding) {
    const int32_t pid = ::getpid();
    return binding.ownerPID == pid && binding.ownerBirth == VTNativeSpaceBridge::processEpoch(pid);
}

// The writer lock over all runs, taken for this run with every other run
// settled; released when the returned lock goes.
std::unique_ptr<SpaceWriterLock> lockRuns(const std::filesystem::path& run) {
    auto lock = std::make_unique<SpaceWriterLock>();
    lock->acquire(run, false);
    return lock;
}

// A binding that names the host and the physical display it was made for
// must be made on that host for that display (exact text, case included).
void requireRecoveryIdentityOfThisHost(const NativeOwnedDisplayBinding& binding) {
    if (!binding.recoveryIdentity) return;
    JournalError::require(binding.recoveryIdentity->hostUUID == ReceiptFiles::hostUUID(), Case::invalidProof);
    const auto physicalUUID = platform::DisplayServices::uuid(binding.physical);
    JournalError::require(physicalUUID.has_value(), Case::unqualified);
    JournalError::require(*physicalUUID == binding.recoveryIdentity->physicalUUID, Case::invalidProof);
}

}  // namespace

void NativeSpacesSession::prepareOwnedDisplay(const NativeOwnedDisplayBinding& binding) {
    JournalError::require(!liveOwnedDisplayID_, Case::recoveryOnly);
    JournalError::require(!journal_.recovered(), Case::recoveryOnly);
    JournalError::require(ownedByThisProcess(binding), Case::recoveryOnly);
    const auto lock = lockRuns(directory_);
    requireRecoveryIdentityOfThisHost(binding);
    journal_.beginOwnedDisplay(binding);
    liveOwnedDisplayID_ = binding.id;
}

void NativeSpacesSession::armOwnedDisplay() {
    JournalError::require(liveOwnedDisplayID_.has_value(), Case::recoveryOnly);
    const auto lock = lockRuns(directory_);
    const auto record = ownedDisplayRecord();
    if (!record || !record->dispatchArmed) journal_.armOwnedDisplay(*liveOwnedDisplayID_);
    // Only its error matters: the file must still be what this journal wrote.
    RunHolds::ownedDisplayHolds(journal_);
}

void NativeSpacesSession::observeOwnedDisplay(uint32_t surface, const std::string& uuid, const std::string& preimage) {
    JournalError::require(liveOwnedDisplayID_.has_value(), Case::recoveryOnly);
    journal_.observeOwnedDisplay(*liveOwnedDisplayID_, surface, uuid, preimage);
}

void NativeSpacesSession::finishOwnedDisplay(const NativeOwnedDisplayRelease& release) {
    JournalError::require(liveOwnedDisplayID_.has_value(), Case::recoveryOnly);
    journal_.finishOwnedDisplay(*liveOwnedDisplayID_, release);
    liveOwnedDisplayID_.reset();
}

void NativeSpacesSession::cancelUnarmedOwnedDisplay() {
    JournalError::require(liveOwnedDisplayID_.has_value(), Case::recoveryOnly);
    journal_.cancelUnarmedOwnedDisplay(*liveOwnedDisplayID_);
    liveOwnedDisplayID_.reset();
}

bool NativeSpacesSession::cancelPreparedOwnedDisplayIfUnarmed() {
    requireLiveDisplayOwner();
    const auto record = ownedDisplayRecord();
    if (!record || record->dispatchArmed) return false;
    cancelUnarmedOwnedDisplay();
    return true;
}

void NativeSpacesSession::requireLiveDisplayOwner() const {
    const auto record = ownedDisplayRecord();
    if (!record) return;
    JournalError::require(RunHolds::ownedDisplayHolds(journal_), Case::recoveryOnly);
    JournalError::require(!journal_.recovered(), Case::recoveryOnly);
    JournalError::require(liveOwnedDisplayID_ == record->binding.id, Case::recoveryOnly);
    JournalError::require(ownedByThisProcess(record->binding), Case::recoveryOnly);
    JournalError::require(!record->released, Case::recoveryOnly);
}

std::optional<NativeOwnedDisplayPreparation> NativeSpacesSession::ownedDisplayRecord() const {
    return journal_.ledger().ownedDisplay;
}

}  // namespace vantoro
