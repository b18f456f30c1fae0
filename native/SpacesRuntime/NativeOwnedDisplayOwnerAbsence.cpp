#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"

#include <unistd.h>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::NativeOwnedDisplayOwnerAbsence {

platform::JsonFields::OrderedJson Proof::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["ownerPID"] = ownerPID;
    out["ownerBirth"] = ownerBirth;
    out["firstStatus"] = firstStatus;
    out["firstBytes"] = firstBytes;
    out["secondStatus"] = secondStatus;
    out["secondBytes"] = secondBytes;
    out["controlPID"] = controlPID;
    out["controlEntryPID"] = controlEntryPID;
    out["controlStatus"] = controlStatus;
    out["controlBytes"] = controlBytes;
    out["controlBirth"] = controlBirth;
    out["uid"] = uid;
    return out;
}

Proof Proof::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    Proof out;
    out.ownerPID = int32(required(json, "ownerPID"));
    out.ownerBirth = uint64(required(json, "ownerBirth"));
    out.firstStatus = int32(required(json, "firstStatus"));
    out.firstBytes = int64(required(json, "firstBytes"));
    out.secondStatus = int32(required(json, "secondStatus"));
    out.secondBytes = int64(required(json, "secondBytes"));
    out.controlPID = int32(required(json, "controlPID"));
    out.controlEntryPID = int32(required(json, "controlEntryPID"));
    out.controlStatus = int32(required(json, "controlStatus"));
    out.controlBytes = int64(required(json, "controlBytes"));
    out.controlBirth = uint64(required(json, "controlBirth"));
    out.uid = uint32(required(json, "uid"));
    return out;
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
