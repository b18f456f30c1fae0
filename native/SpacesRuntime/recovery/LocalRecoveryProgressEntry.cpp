#include "native/SpacesRuntime/recovery/LocalRecoveryProgressEntry.h"

namespace vantoro {

const std::vector<LocalRecoveryRetiredChild>& LocalRecoveryProgressEntry::retired() const {
    static const std::vector<LocalRecoveryRetiredChild> none;
    return retiredChildren ? *retiredChildren : none;
}

platform::JsonFields::OrderedJson LocalRecoveryProgressEntry::toJson() const { return platform::JsonRecord::write(*this); }

LocalRecoveryProgressEntry LocalRecoveryProgressEntry::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalRecoveryProgressEntry>(json);
}

}  // namespace vantoro
