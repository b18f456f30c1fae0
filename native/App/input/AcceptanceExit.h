#pragma once

namespace vantoro::input {

// How the input acceptance self-test ends the process: the sysexits codes
// tell a refused start apart from a run that failed.
enum AcceptanceExit : int {
    passed = 0,
    failedRun = 1,
    usage = 64,
    cannotCreate = 73,
    temporaryFailure = 75,
    noPermission = 77,
};

}  // namespace vantoro::input
