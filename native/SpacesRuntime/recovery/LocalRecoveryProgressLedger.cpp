#include "native/SpacesRuntime/recovery/LocalRecoveryProgressLedger.h"

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

std::string LocalRecoveryProgressLedger::encode() const { return platform::JsonWriter::write(toJson()); }

LocalRecoveryProgressLedger LocalRecoveryProgressLedger::decode(std::string_view bytes) {
    return fromJson(platform::JsonFields::parse(bytes));
}

platform::JsonFields::OrderedJson LocalRecoveryProgressLedger::toJson() const { return platform::JsonRecord::write(*this); }

LocalRecoveryProgressLedger LocalRecoveryProgressLedger::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryProgressLedger>(json);
}

}  // namespace vantoro
