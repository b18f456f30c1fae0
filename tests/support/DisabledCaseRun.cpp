#include "tests/support/DisabledCaseRun.h"

#include <QCoreApplication>
#include <QProcess>

namespace vantoro::testing {
namespace {

// GoogleTest reads its flags from GTEST_ variables too: GTEST_REPEAT would run
// the case again, GTEST_FILTER or GTEST_OUTPUT would override the run's own.
QProcessEnvironment withoutGoogleTestVariables(QProcessEnvironment environment) {
    for (const QString& name : environment.keys()) {
        if (name.startsWith("GTEST_")) environment.remove(name);
    }
    return environment;
}

}  // namespace

DisabledCaseRun runDisabledCase(const std::string& name, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(withoutGoogleTestVariables(environment));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QString::fromStdString("--gtest_filter=" + name), "--gtest_also_run_disabled_tests"});
    if (!program.waitForStarted()) return {-1, "could not be started: " + program.errorString().toStdString()};
    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished();
        return {-1, "did not end within 120 s: " + program.readAll().toStdString()};
    }
    const int exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return {exitCode, program.readAll().toStdString()};
}

}  // namespace vantoro::testing
