#pragma once

#include <string>

#include <QProcessEnvironment>

namespace vantoro::testing {

// How a run of this test program on one of its disabled cases ended.
struct DisabledCaseRun {
    // The exit status; -1 when the program did not end by itself within
    // 120 s, ended by a signal (a crash) or could not be started.
    int exitCode = -1;
    // Its standard output and error, merged.
    std::string output;
};

// Runs the disabled case `name` ("Suite.DISABLED_Case") of this test program
// in a program of its own started with `environment`, less every GTEST_
// variable, so that the case runs once whatever repeat, shuffle, filter or
// output the caller's run was given: how a check that fails a case is seen
// to fail one.
DisabledCaseRun runDisabledCase(const std::string& name,
                                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace vantoro::testing
