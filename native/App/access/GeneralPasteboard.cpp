#include "native/App/access/GeneralPasteboard.h"

#include <algorithm>

#include "platform/mac/SystemPasteboard.h"

namespace vantoro {

GeneralPasteboard& GeneralPasteboard::shared() {
    static GeneralPasteboard pasteboard;
    return pasteboard;
}

int64_t GeneralPasteboard::changeCount() const { return platform::SystemPasteboard::changeCount(); }

std::vector<std::string> GeneralPasteboard::types() const {
    std::vector<std::string> names;
    for (const auto& item : platform::SystemPasteboard::itemTypes().value_or(std::vector<std::vector<std::string>>{})) {
        for (const auto& type : item) {
            if (std::find(names.begin(), names.end(), type) == names.end()) names.push_back(type);
        }
    }
    return names;
}

std::optional<std::string> GeneralPasteboard::plainText() const { return platform::SystemPasteboard::string(); }

}  // namespace vantoro
