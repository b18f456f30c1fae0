// calibration-host DISPLAY
//
// A host process that prepares the sticky-window qualification of DISPLAY as
// allocation does (its own executable is the calibration child it starts:
// with "--owned-sticky-calibration-child" it is that child), then asks the
// gate before automatic desktop setup. Prints two lines:
//   "prepared <mask>" or "held: <error>"
//   "setup ready" or "setup refused: <error>"
// Exits 0 when both steps ran, 2 on bad arguments; as the child, the child's status.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

using namespace vantoro;

namespace {

QCoro::Task<void> prepareThenAsk(uint32_t display) {
    try {
        auto adapter = std::make_shared<NativeSpaceAdapter>(NativeSpacePolicy::disabled, std::nullopt);
        const auto provider = co_await NativeOwnedStickyCalibration::prepare(adapter, display, [] { return true; });
        std::printf("prepared %llu\n", static_cast<unsigned long long>(provider.qualification().mask));
    } catch (const std::exception& error) {
        std::printf("held: %s\n", error.what());
    }
    try {
        NativeSpacesSession::requireAutomaticSetupReady();
        std::printf("setup ready\n");
    } catch (const std::exception& error) {
        std::printf("setup refused: %s\n", error.what());
    }
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--owned-sticky-calibration-child") == 0) {
        return NativeSpacesSession::runOwnedStickyCalibrationChild();
    }
    if (argc != 2) return 2;
    const auto display = static_cast<uint32_t>(std::stoul(argv[1]));
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [display] { prepareThenAsk(display); });
    return application.exec();
}
