#include "native/SpacesRuntime/recovery/LocalRecoveryChildResult.h"

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

std::string LocalRecoveryChildResult::line() const { return platform::JsonWriter::write(toJson()); }

platform::JsonFields::OrderedJson LocalRecoveryChildResult::toJson() const { return platform::JsonRecord::write(*this); }

LocalRecoveryChildResult LocalRecoveryChildResult::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryChildResult>(json);
}

}  // namespace vantoro
