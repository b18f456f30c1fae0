#include <cstdio>

#include <QCoreApplication>

#include "platform/BundleInfo.h"

// Entry point of VantoroMac. Only the foundation exists so far: the program
// reports its bundle and says plainly that the application itself is missing.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const auto bundle = vantoro::platform::BundleInfo::main();
    if (!bundle) {
        std::fprintf(stderr, "VantoroMac: not started from inside Vantoro.app (no Contents/Info.plist found).\n");
        return 1;
    }
    std::printf("%s %s (journal reader %lld) at %s\n", bundle->identifier.c_str(), bundle->shortVersion.c_str(),
                static_cast<long long>(bundle->journalReaderVersion.value_or(0)), bundle->url.c_str());
    std::printf("The application shell (status item, main window, remote access) is not built yet.\n");
    return 0;
}
