#include <cstdio>
#include <exception>

#include <QCoreApplication>

#include "platform/BundleInfo.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/Summary.h"

// Entry point of VantoroMac. Only the foundation exists so far: the program
// reports its bundle and the simulated Mac it runs on, and says plainly that
// the application itself is missing.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const auto bundle = vantoro::platform::BundleInfo::main();
    if (!bundle) {
        std::fprintf(stderr, "VantoroMac: not started from inside Vantoro.app (no Contents/Info.plist found).\n");
        return 1;
    }
    std::printf("%s %s (journal reader %lld) at %s\n", bundle->identifier.c_str(), bundle->shortVersion.c_str(),
                static_cast<long long>(bundle->journalReaderVersion.value_or(0)), bundle->url.c_str());
    std::printf("The application shell (status item, main window, remote access) is not built yet.\n\n");
    try {
        const auto mac = vantoro::sim::SimulatedMac::open();
        std::printf("It would run on this simulated Mac (state in %s; change it with vantoro-sim):\n%s",
                    mac.directory().c_str(), vantoro::sim::summary(mac.read()).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VantoroMac: %s\n", error.what());
        return 1;
    }
    return 0;
}
