#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli {

// "--probe-owned-input-acceptance PATH [--include-paste]": checks the
// arguments (64), that no other instance runs (75), the Accessibility trust
// without prompting (77) and creates the result file (73), in that order,
// then hands the process to the self-test, which ends it with its result.
[[noreturn]] void runInputAcceptance(ModeContext& context);

}  // namespace vantoro::cli
