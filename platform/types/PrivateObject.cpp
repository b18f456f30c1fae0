#include "platform/types/PrivateObject.h"

#include <utility>

#include "platform/types/PlatformException.h"

namespace vantoro::platform {

PrivateObject::PrivateObject(std::string className, std::map<std::string, size_t> kinds)
    : className_(std::move(className)), kinds_(std::move(kinds)) {}

void PrivateObject::setValue(const std::string& key, PrivateValue value) {
    const auto kind = kinds_.find(key);
    if (kind == kinds_.end()) {
        throw PlatformException(className_ + " is not key value coding-compliant for the key " + key);
    }
    if (kind->second != value.index()) throw PlatformException(className_ + ": wrong kind of value for the key " + key);
    values_[key] = std::move(value);
}

}  // namespace vantoro::platform
