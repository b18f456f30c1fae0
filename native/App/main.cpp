#include "native/App/cli/CommandLineDispatch.h"
#include "native/App/shell/ApplicationMain.h"

// The entry point: a command-line mode when one is selected, the regular
// application otherwise.
int main(int argc, char** argv) {
    if (const auto status = vantoro::cli::runSelectedMode(argc, argv)) return *status;
    return vantoro::shell::runApplication(argc, argv);
}
