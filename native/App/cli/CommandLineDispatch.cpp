#include "native/App/cli/CommandLineDispatch.h"

#include <cstdio>
#include <string>

#include "native/App/audio/LocalAudioGuardChild.h"
#include "native/App/cli/AdaptProbeMode.h"
#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/AudioStateProbe.h"
#include "native/App/cli/CaptureProbeMode.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/InputAcceptanceMode.h"
#include "native/App/cli/JournalReviewModes.h"
#include "native/App/cli/LayoutStateProbe.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/cli/PermissionProbe.h"
#include "native/App/cli/ProbeModes.h"
#include "native/App/cli/RemoteAudioProbeMode.h"
#include "native/App/cli/ReviewModes.h"
#include "native/App/cli/VirtualDisplayProbeMode.h"
#include "native/App/diagnostics/AdminDiagnosticProbe.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro::cli {
namespace {

// The calibration child, started by the calibration with its one option,
// owns the process from here on.
int runCalibrationChild(const ArgumentVector& arguments) {
    if (arguments.count() != 2) return refused;
    return NativeSpacesSession::runOwnedStickyCalibrationChild();
}

// A held calibration: whatever the child left as evidence survives on
// standard output before the held line.
int calibrationHeld(const std::exception& error) {
    if (const auto evidence = NativeSpacesSession::ownedStickyCalibrationDiagnosticEvidence()) {
        std::printf("%s\n", evidence->c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "Owned fixture calibration held: %s\n", error.what());
    return failed;
}

// The calibration probe: "--probe-owned-sticky-calibration" DISPLAY, option
// first, run without any user interface of its own.
int runCalibrationProbe(ModeContext& context) {
    const auto& arguments = context.arguments;
    const auto display = ArgumentShapes::displayNumber(arguments.at(2));
    if (arguments.count() != 3 || arguments.position("--probe-owned-sticky-calibration") != 1 || !display) return refused;
    return ModeHost::prohibitedApplication(context.argc, context.argv, [display = *display]() -> QCoro::Task<int> {
        try {
            const std::string evidence = co_await NativeSpacesSession::probeOwnedStickyCalibration(display);
            std::printf("%s\n", evidence.c_str());
            co_return done;
        } catch (const std::exception& error) {
            co_return calibrationHeld(error);
        }
    });
}

}  // namespace

std::optional<int> runSelectedMode(int& argc, char** argv) {
    ModeContext context{argc, argv, ArgumentVector::fromMain(argc, argv)};
    const auto& arguments = context.arguments;
    if (arguments.anywhere(AdminDiagnosticProbe::option)) {
        return ModeHost::dispatchMain(argc, argv, [all = arguments.all()] { return AdminDiagnosticProbe::run(all); });
    }
    if (arguments.firstArgument("--probe-owned-input-acceptance")) runInputAcceptance(context);
    if (auto status = ReviewModes::run(context)) return status;
    if (arguments.anywhere("--owned-sticky-calibration-child")) return runCalibrationChild(arguments);
    if (arguments.anywhere("--probe-owned-sticky-calibration")) return runCalibrationProbe(context);
    if (auto status = JournalReviewModes::runFullscreenTeardownReview(context)) return status;
    if (auto status = JournalReviewModes::runCapCutReview(context)) return status;
    // The guard child owns the process; it takes no other check.
    if (arguments.anywhere("--local-audio-guard")) return LocalAudioGuardChild::run();
    if (arguments.anywhere("--probe-audio-state")) return runAudioStateProbe();
    if (arguments.valueAfter("--probe-remote-audio")) return runRemoteAudioProbe(context);
    if (arguments.anywhere("--probe-adapt")) return runAdaptProbe(context);
    if (arguments.anywhere("--probe-permissions")) return runPermissionProbe();
    if (arguments.anywhere("--probe-virtual")) return runVirtualDisplayProbe(context);
    if (arguments.anywhere("--probe-layout-state")) return runLayoutStateProbe(argc, argv);
    if (auto status = JournalReviewModes::runLocalRecovery(context)) return status;
    if (arguments.anywhere("--probe-native-desktop-fit")) return ProbeModes::runDesktopFit(context);
    if (arguments.anywhere("--probe-capture") || arguments.anywhere("--probe-native-display-route")) {
        return CaptureProbeMode::run(context);
    }
    if (arguments.anywhere("--probe-codecs")) return ProbeModes::runCodecProbe();
    return std::nullopt;
}

}  // namespace vantoro::cli
