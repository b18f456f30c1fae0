#pragma once

#include <string>

#include <QProcessEnvironment>

namespace vantoro::testing {

// How a run of this test program on one of its disabled cases ended.
struct DisabledCaseRun {
    // The exit status; -1 when the program did not end by itself within 120 s.
    int exitCode = -1;
    // Its standard output and error, merged.
    std::string output;
};

// Runs the disabled case `name` ("Suite.DISABLED_Case") of this test program
// in a program of its own started with `environment`: how a check that
// fails a case is seen to fail one.
DisabledCaseRun runDisabledCase(const std::string& name,
                                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace vantoro::testing
