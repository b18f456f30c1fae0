#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vantoro::cli {

// The process's argument vector as the entry tests it. Position 0 is the
// executable; every count includes it.
class ArgumentVector {
public:
    explicit ArgumentVector(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    static ArgumentVector fromMain(int argc, char** argv);

    size_t count() const { return arguments_.size(); }
    // The text at `index`; empty past the end.
    const std::string& at(size_t index) const;
    const std::vector<std::string>& all() const { return arguments_; }

    // The option equals some element, position 0 included.
    bool anywhere(const std::string& option) const;
    // There is a first argument and it is `option`.
    bool firstArgument(const std::string& option) const;
    // There is a first argument and it is one of `options`.
    bool firstArgumentIn(std::initializer_list<const char*> options) const;
    // The option's first position, nothing when it is absent.
    std::optional<size_t> position(const std::string& option) const;
    // The argument right after the option's first position, nothing when the
    // option is absent or last.
    std::optional<std::string> valueAfter(const std::string& option) const;

private:
    std::vector<std::string> arguments_;
};

}  // namespace vantoro::cli
