#include "native/SpacesRuntime/ledger/SetupNoDispatchReceipt.h"

#include "platform/encoding/Sha256.h"

namespace vantoro {

std::string SetupNoDispatchReceipt::digest(const std::string& bytes) { return platform::Sha256::hex(bytes); }

platform::JsonFields::OrderedJson SetupNoDispatchReceipt::toJson() const { return platform::JsonRecord::write(*this); }

SetupNoDispatchReceipt SetupNoDispatchReceipt::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<SetupNoDispatchReceipt>(json);
}

}  // namespace vantoro
