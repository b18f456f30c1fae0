#include "native/App/canvas/NativeCapCutCanvasPlan.h"

#include <set>

#include "platform/mac/RunningApplication.h"

namespace vantoro::NativeCapCutCanvasPlan {
namespace {

constexpr const char* kCapCut = "com.lemon.lvoverseas";
constexpr const char* kCapCutExecutable = "/Applications/CapCut.app/Contents/MacOS/CapCut";

const std::set<std::string>& knownBundles() {
    static const std::set<std::string> bundles{"com.adobe.Photoshop",
                                               "com.adobe.illustrator",
                                               "com.adobe.AfterEffects",
                                               "com.adobe.LightroomClassicCC7",
                                               "com.adobe.InDesign",
                                               "com.blackmagic-design.DaVinciResolve",
                                               "com.blackmagic-design.DaVinciResolveLite",
                                               "com.apple.FinalCut",
                                               "com.apple.logic10",
                                               "com.ableton.live",
                                               "org.blenderfoundation.blender"};
    return bundles;
}

bool insideApplications(const std::string& path) {
    return path.rfind("/Applications/", 0) == 0 && path.find(".app/Contents/MacOS/") != std::string::npos &&
           path.find("/../") == std::string::npos;
}

}  // namespace

bool isCapCut(const std::optional<std::string>& bundle, const std::optional<std::string>& executable) {
    return bundle == kCapCut && executable == kCapCutExecutable;
}

bool isCompatibilityApp(const std::optional<std::string>& bundle, const std::optional<std::string>& executable) {
    if (!bundle) return false;
    if (*bundle == kCapCut) return isCapCut(bundle, executable);
    if (!executable || !insideApplications(*executable)) return false;
    return knownBundles().count(*bundle) > 0 || bundle->rfind("com.adobe.Premiere", 0) == 0;
}

bool isCompatibilityApp(int32_t pid) {
    const auto app = platform::RunningApplication::withPid(pid);
    return app && isCompatibilityApp(app->bundleIdentifier, app->executablePath);
}

}  // namespace vantoro::NativeCapCutCanvasPlan
