#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {

const char* name(JournalError::Case value) {
    switch (value) {
        case JournalError::Case::unsafeStorage: return "unsafeStorage";
        case JournalError::Case::durability: return "durability";
        case JournalError::Case::corrupt: return "corrupt";
        case JournalError::Case::unresolved: return "unresolved";
        case JournalError::Case::recoveryOnly: return "recoveryOnly";
        case JournalError::Case::unqualified: return "unqualified";
        case JournalError::Case::invalidProof: return "invalidProof";
        case JournalError::Case::bound: return "bound";
    }
    return "unknown";
}

JournalError::JournalError(Case value, const std::string& detail)
    : value_(value), description_(std::string(name(value)) + " (" + detail + ")") {}

const char* JournalError::what() const noexcept { return description_.empty() ? name(value_) : description_.c_str(); }

}  // namespace vantoro
