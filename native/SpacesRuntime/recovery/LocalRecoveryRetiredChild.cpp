#include "native/SpacesRuntime/recovery/LocalRecoveryRetiredChild.h"

namespace vantoro {

platform::JsonFields::OrderedJson LocalRecoveryRetiredChild::toJson() const { return platform::JsonRecord::write(*this); }

LocalRecoveryRetiredChild LocalRecoveryRetiredChild::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryRetiredChild>(json);
}

}  // namespace vantoro
