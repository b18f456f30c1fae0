#include "native/SpacesRuntime/recovery/LocalReverseRecoveryResult.h"

#include "platform/encoding/JsonWriter.h"

namespace vantoro {

std::string LocalReverseRecoveryResult::line() const { return platform::JsonWriter::write(toJson()); }

platform::JsonFields::OrderedJson LocalReverseRecoveryResult::toJson() const { return platform::JsonRecord::write(*this); }

LocalReverseRecoveryResult LocalReverseRecoveryResult::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalReverseRecoveryResult>(json);
}

}  // namespace vantoro
