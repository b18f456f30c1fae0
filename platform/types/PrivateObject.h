#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <variant>

#include "platform/types/PrivateValue.h"

namespace vantoro::platform {

// An object of one of the system's private classes, configured by key-value
// coding under the class's own key names.
class PrivateObject {
public:
    virtual ~PrivateObject() = default;

    const std::string& className() const { return className_; }

    // Sets the property `key`. Throws PlatformException, as the runtime does,
    // when the class has no such key or `value` is not of the key's kind.
    void setValue(const std::string& key, PrivateValue value);

    // The value set for `key`; nothing when it was never set.
    template <typename T>
    const T* value(const std::string& key) const {
        const auto found = values_.find(key);
        return found == values_.end() ? nullptr : std::get_if<T>(&found->second);
    }

protected:
    // `kinds` maps each key of the class to the kind of value it takes.
    PrivateObject(std::string className, std::map<std::string, size_t> kinds);

private:
    std::string className_;
    std::map<std::string, size_t> kinds_;
    std::map<std::string, PrivateValue> values_;
};

}  // namespace vantoro::platform
