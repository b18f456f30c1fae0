#include "native/App/cli/ArgumentVector.h"

#include <algorithm>

namespace vantoro::cli {

ArgumentVector ArgumentVector::fromMain(int argc, char** argv) {
    return ArgumentVector(std::vector<std::string>(argv, argv + argc));
}

const std::string& ArgumentVector::at(size_t index) const {
    static const std::string none;
    return index < arguments_.size() ? arguments_[index] : none;
}

bool ArgumentVector::anywhere(const std::string& option) const { return position(option).has_value(); }

bool ArgumentVector::firstArgument(const std::string& option) const { return count() >= 2 && arguments_[1] == option; }

bool ArgumentVector::firstArgumentIn(std::initializer_list<const char*> options) const {
    return std::any_of(options.begin(), options.end(), [&](const char* option) { return firstArgument(option); });
}

std::optional<size_t> ArgumentVector::position(const std::string& option) const {
    const auto found = std::find(arguments_.begin(), arguments_.end(), option);
    if (found == arguments_.end()) return std::nullopt;
    return static_cast<size_t>(found - arguments_.begin());
}

std::optional<std::string> ArgumentVector::valueAfter(const std::string& option) const {
    const auto index = position(option);
    if (!index || *index + 1 >= count()) return std::nullopt;
    return arguments_[*index + 1];
}

}  // namespace vantoro::cli
