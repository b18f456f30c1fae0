#include "native/App/cli/LayoutStateProbe.h"

#include <cstdio>
#include <exception>
#include <string>

#include <QCoreApplication>

#include "native/App/cli/ExitStatus.h"
#include "native/App/layout/NativeLayoutWindows.h"
#include "native/bridge/VTCurrentSpace.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::cli {
namespace {

nlohmann::ordered_json rectangle(const platform::Rect& rect) {
    return nlohmann::ordered_json::array({rect.x, rect.y, rect.width, rect.height});
}

nlohmann::ordered_json windowEntry(const LayoutWindow& window) {
    const auto fullScreen = window.fullScreen ? window.fullScreen() : std::nullopt;
    const auto frame = window.frame ? window.frame() : std::nullopt;
    return {
        {"id", window.id}, {"fullscreen", fullScreen.value_or(false)}, {"frame", rectangle(frame.value_or(platform::Rect{}))}};
}

}  // namespace

int runLayoutStateProbe(int& argc, char** argv) {
    // The application is set up as for any mode, but its loop never runs.
    QCoreApplication application(argc, argv);
    const uint32_t display = platform::DisplayServices::mainDisplayID();
    nlohmann::ordered_json windows = nlohmann::ordered_json::array();
    for (const auto& window : NativeLayoutWindows::visible(display)) windows.push_back(windowEntry(window));
    const nlohmann::ordered_json state{
        {"space", VTCurrentSpace(display)},
        {"display", display},
        {"bounds", rectangle(platform::DisplayServices::bounds(display).value_or(platform::Rect{}))},
        {"windows", std::move(windows)}};
    try {
        std::printf("%s\n", platform::JsonWriter::write(state).c_str());
    } catch (const std::exception&) {
        // Nothing is written for a state that cannot be; the probe still ends well.
    }
    return done;
}

}  // namespace vantoro::cli
