#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"

#include <unistd.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::NativeOwnedDisplayOwnerAbsence {

platform::JsonFields::OrderedJson Proof::toJson() const { return platform::JsonRecord::write(*this); }

Proof Proof::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Proof>(json);
}

Proof read(int32_t ownerPID, uint64_t ownerBirth) {
    const auto& table = platform::ProcessTable::current();
    const int32_t self = ::getpid();
    const auto first = table.bsdInfoQuery(ownerPID);
    const auto control = table.bsdInfoQuery(self);
    const auto second = table.bsdInfoQuery(ownerPID);
    Proof proof;
    proof.ownerPID = ownerPID;
    proof.ownerBirth = ownerBirth;
    proof.firstStatus = first.status;
    proof.firstBytes = first.bytes;
    proof.secondStatus = second.status;
    proof.secondBytes = second.bytes;
    proof.controlPID = self;
    proof.controlEntryPID = control.entryPid;
    proof.controlStatus = control.status;
    proof.controlBytes = control.bytes;
    proof.controlBirth = VTNativeSpaceBridge::processEpoch(self);
    proof.uid = ::getuid();
    return proof;
}

void validate(const Proof& proof, int32_t ownerPID, uint64_t ownerBirth) {
    const bool valid = proof.ownerPID == ownerPID && ownerBirth != 0 && ownerPID >= 1 && proof.ownerBirth == ownerBirth &&
                       proof.firstStatus == 0 && proof.firstBytes == 0 && proof.secondStatus == 0 && proof.secondBytes == 0 &&
                       proof.controlPID >= 1 && proof.controlPID != ownerPID && proof.controlEntryPID == proof.controlPID &&
                       proof.controlStatus == 0 && proof.controlBytes == kEntryBytes && proof.controlBirth != 0 &&
                       proof.uid == ::getuid();
    if (!valid) throw JournalError(JournalError::Case::invalidProof);
}

}  // namespace vantoro::NativeOwnedDisplayOwnerAbsence
