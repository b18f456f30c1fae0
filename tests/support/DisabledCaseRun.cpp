#include "tests/support/DisabledCaseRun.h"

#include <QCoreApplication>
#include <QProcess>

namespace vantoro::testing {

DisabledCaseRun runDisabledCase(const std::string& name, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QString::fromStdString("--gtest_filter=" + name), "--gtest_also_run_disabled_tests"});
    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished();
        return {-1, "did not end within 120 s: " + program.readAll().toStdString()};
    }
    const int exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return {exitCode, program.readAll().toStdString()};
}

}  // namespace vantoro::testing
