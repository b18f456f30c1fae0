#include "native/SpacesRuntime/recovery/LocalRecoveryChildRetirementResult.h"

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

std::string LocalRecoveryChildRetirementResult::line() const { return platform::JsonWriter::write(toJson()); }

platform::JsonFields::OrderedJson LocalRecoveryChildRetirementResult::toJson() const {
    return platform::JsonRecord::write(*this);
}

LocalRecoveryChildRetirementResult LocalRecoveryChildRetirementResult::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryChildRetirementResult>(json);
}

}  // namespace vantoro
