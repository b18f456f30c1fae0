#include "tests/support/SimTool.h"
#include "tests/support/BuildPaths.h"

#include <QProcess>

namespace vantoro::testing {

std::string simToolPath() { return testBinaryDir() + "/bin/vantoro-sim"; }

SimToolRun runSimTool(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(QString::fromStdString(simToolPath()), arguments);
    if (!process.waitForStarted()) return {};
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60'000);
    SimToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace vantoro::testing
