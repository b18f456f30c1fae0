#include "platform/sim/DefaultMac.h"

namespace vantoro::sim {
namespace {

RunningApp systemApp(const char* bundleIdentifier, const char* name, ActivationPolicy policy) {
    RunningApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    app.executablePath = std::string("/System/Library/CoreServices/") + name + ".app/Contents/MacOS/" + name;
    app.activationPolicy = policy;
    return app;
}

RunningApp ordinaryApp(const char* bundleIdentifier, const char* name, const char* executablePath) {
    RunningApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.name = name;
    app.executablePath = executablePath;
    return app;
}

Window standardWindow(int32_t owner, const char* title, platform::Rect frame, uint64_t space) {
    Window window;
    window.ownerPid = owner;
    window.title = title;
    window.frame = frame;
    window.spaces = {space};
    return window;
}

}  // namespace

SimState defaultMac() {
    SimState mac;
    Display builtIn;
    builtIn.id = 1;
    builtIn.uuid = "4F6C1E9A-2B3D-4C5E-8F70-91A2B3C4D5E6";
    builtIn.name = "Built-in Retina Display";
    builtIn.vendorID = 0x610;
    builtIn.productID = 0xA050;
    builtIn.bounds = {0, 0, 1512, 982};
    builtIn.mode = {1512, 982, 3024, 1964, 1};
    builtIn.modes = {builtIn.mode,
                     {1352, 878, 2704, 1756, 2},
                     {1800, 1169, 3600, 2338, 3},
                     {1147, 745, 2294, 1490, 4},
                     {1512, 982, 1512, 982, 5}};
    builtIn.isMain = true;
    mac.displays.push_back(builtIn);
    const uint64_t desktop1 = mac.addSpace(builtIn.id, SpaceType::ordinary);
    const uint64_t desktop2 = mac.addSpace(builtIn.id, SpaceType::ordinary);
    mac.setCurrentSpace(builtIn.id, desktop1);

    const int32_t finder = mac.addApp(systemApp("com.apple.finder", "Finder", ActivationPolicy::regular));
    mac.addApp(systemApp("com.apple.dock", "Dock", ActivationPolicy::accessory));
    RunningApp safariApp = ordinaryApp("com.apple.Safari", "Safari", "/Applications/Safari.app/Contents/MacOS/Safari");
    safariApp.frontmost = true;
    const int32_t safari = mac.addApp(safariApp);
    const int32_t textEdit = mac.addApp(ordinaryApp("com.apple.TextEdit", "TextEdit",
                                                    "/System/Applications/TextEdit.app/Contents/MacOS/TextEdit"));

    // Added back to front: each new window opens in front of the others.
    mac.addWindow(standardWindow(finder, "Recents", {80, 120, 920, 540}, desktop1));
    mac.addWindow(standardWindow(textEdit, "Notes.txt", {300, 200, 700, 500}, desktop2));
    mac.addWindow(standardWindow(safari, "Documentation", {200, 100, 1000, 700}, desktop1));
    mac.addWindow(standardWindow(safari, "Start Page", {0, 33, 1200, 800}, desktop1));

    // The built-in speakers play everything, unmuted.
    const uint32_t speakers = mac.audio.add({0, "BuiltInSpeakerDevice", "MacBook Pro Speakers"});
    mac.audio.setDefaults(speakers, speakers);
    return mac;
}

}  // namespace vantoro::sim
