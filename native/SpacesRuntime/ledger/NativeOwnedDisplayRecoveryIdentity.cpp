#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRecoveryIdentity.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/mac/DisplayServices.h"
#include "platform/encoding/Uuid.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro {
namespace {

bool canonicalUUID(const std::string& text) {
    const auto parsed = platform::Uuid::parse(text);
    return parsed && !parsed->isNil() && parsed->string() == text;
}

}  // namespace

NativeOwnedDisplayRecoveryIdentity NativeOwnedDisplayRecoveryIdentity::capture(uint32_t physical) {
    const auto hostUUID = ReceiptFiles::hostUUID();
    const auto physicalUUID = physical == 0 ? std::nullopt : platform::DisplayServices::uuid(physical);
    // Stored as the display services write it: readers compare it as text.
    if (!physicalUUID || !canonicalUUID(*physicalUUID)) throw JournalError(JournalError::Case::unqualified);
    return NativeOwnedDisplayRecoveryIdentity{kReader, hostUUID, *physicalUUID};
}

bool NativeOwnedDisplayRecoveryIdentity::valid() const {
    return minimumReader == kReader && canonicalUUID(hostUUID) && canonicalUUID(physicalUUID);
}

platform::JsonFields::OrderedJson NativeOwnedDisplayRecoveryIdentity::toJson() const {
    return platform::JsonRecord::write(*this);
}

NativeOwnedDisplayRecoveryIdentity NativeOwnedDisplayRecoveryIdentity::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeOwnedDisplayRecoveryIdentity>(json);
}

}  // namespace vantoro
