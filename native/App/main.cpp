#include "native/App/cli/CommandLineDispatch.h"
#include "native/App/shell/ApplicationMain.h"
#include "platform/tasks/ChildProgramClock.h"

// The entry point: a command-line mode when one is selected, the regular
// application otherwise.
int main(int argc, char** argv) {
    vantoro::platform::ChildProgramClock::select();
    if (const auto status = vantoro::cli::runSelectedMode(argc, argv)) return *status;
    return vantoro::shell::runApplication(argc, argv);
}
