#include "tests/app/shell/ProgramRun.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <QProcess>

#include "tests/support/BuildPaths.h"

namespace vantoro::testing {
namespace {

// The application installs its SIGTERM handler before anything else of its
// launch; /proc shows it as a caught signal.
bool catchesTerminate(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

}  // namespace

bool startProgram(QProcess& process, const QStringList& arguments) {
    process.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"), arguments);
    return process.waitForStarted();
}

std::string readOutputUntil(QProcess& process, const std::string& marker, std::chrono::seconds limit) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (out.find(marker) == std::string::npos && process.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput().toStdString();
    }
    return out;
}

ProgramRun runProgram(const QStringList& arguments, int quitRequests) {
    QProcess process;
    ProgramRun run;
    if (!startProgram(process, arguments)) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (process.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
        if (catchesTerminate(process.processId())) {
            run.startedApplication = true;
            for (int i = 0; i < quitRequests; ++i) kill(static_cast<pid_t>(process.processId()), SIGTERM);
            break;
        }
        process.waitForFinished(20);
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace vantoro::testing
