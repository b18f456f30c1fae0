#include "native/SpacesRuntime/ledger/LocalRecoveryChildRetirement.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalRecoveryChildRetirement::toJson() const { return platform::JsonRecord::write(*this); }

LocalRecoveryChildRetirement LocalRecoveryChildRetirement::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryChildRetirement>(json);
}

}  // namespace vantoro
