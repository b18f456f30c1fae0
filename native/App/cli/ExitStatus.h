#pragma once

namespace vantoro::cli {

// The statuses every command-line mode ends with.
enum ExitStatus : int {
    done = 0,
    // Held or failed, and a mode this build does not have.
    failed = 1,
    // Bad arguments or an unmet precondition.
    refused = 2,
};

}  // namespace vantoro::cli
