#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/App/input/PasteStage.h"

namespace vantoro::input {

// The self-test's command line: the option, an absolute result path and
// optionally "--include-paste". Position 0 is the executable.
struct AcceptanceArguments {
    static constexpr const char* kOption = "--probe-owned-input-acceptance";
    static constexpr const char* kIncludePaste = "--include-paste";

    // Used as given: no expansion and no normalization.
    std::string resultPath;
    PasteStage paste = PasteStage::skipped;

    // Nothing for any other shape.
    static std::optional<AcceptanceArguments> parse(const std::vector<std::string>& arguments);
};

}  // namespace vantoro::input
