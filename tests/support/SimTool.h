#pragma once

#include <string>

#include <QByteArray>
#include <QStringList>

namespace vantoro::testing {

// One run of the vantoro-sim tool as a real child process, in this test's
// environment (so on this test's simulated Mac).
struct SimToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string simToolPath();
SimToolRun runSimTool(const QStringList& arguments, const QByteArray& input = {});

}  // namespace vantoro::testing
