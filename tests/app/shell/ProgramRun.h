#pragma once

#include <chrono>
#include <string>

#include <QStringList>

class QProcess;

namespace vantoro::testing {

// How one run of the built program ended.
struct ProgramRun {
    // The exit status; -1 when the program did not end by itself.
    int exitCode = -1;
    std::string out;
    std::string err;
    // The program became the regular application: it took over the quit
    // signal (no command-line mode does), then quit on it with the status above.
    bool startedApplication = false;
};

// Runs the bundle's VantoroMac with `arguments` in this test's environment.
// A program that becomes the regular application is asked to quit by
// SIGTERM once it is ready to take it (`quitRequests` times, back to back).
ProgramRun runProgram(const QStringList& arguments, int quitRequests = 1);

// Starts the bundle's VantoroMac with `arguments` in `process`; false when it could not start.
bool startProgram(QProcess& process, const QStringList& arguments);
// What `process` printed until a line holding `marker` came, it ended or `limit` passed.
std::string readOutputUntil(QProcess& process, const std::string& marker, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace vantoro::testing
