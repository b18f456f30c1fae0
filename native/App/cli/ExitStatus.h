#pragma once

namespace vantoro::cli {

// The statuses the command-line modes end with; the input acceptance
// self-test and the calibration child's watchdog have codes of their own.
enum ExitStatus : int {
    done = 0,
    // Held or failed.
    failed = 1,
    // Bad arguments or an unmet precondition.
    refused = 2,
};

}  // namespace vantoro::cli
