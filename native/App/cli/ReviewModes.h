#pragma once

#include <optional>

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli::ReviewModes {

// The review, retirement and restoration modes selected by their first
// argument: checks the exact count and the run and review identifiers of
// positions 2 and 3 (and the other fixed arguments of its mode), applies the
// mode's single-instance and reader checks, every failure being a silent
// status 2, then runs the mode. Nothing when position 1 names none of them.
std::optional<int> run(ModeContext& context);

}  // namespace vantoro::cli::ReviewModes
