#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sim/Commands.h"
#include "platform/sim/DefaultMac.h"
#include "platform/sim/ScreenPicture.h"

namespace vantoro::sim {
namespace {

// The luma, Cb and Cr of one pixel of a rendered picture.
std::array<uint8_t, 3> pixel(const platform::PixelBuffer& buffer, int x, int y) {
    const auto& chroma = *buffer.chroma;
    const size_t pair = static_cast<size_t>(y / 2) * buffer.chromaStride + 2 * static_cast<size_t>(x / 2);
    return {(*buffer.luma)[static_cast<size_t>(y) * buffer.lumaStride + x], chroma[pair], chroma[pair + 1]};
}

TEST(ScreenPicture, ShowsTheCurrentSpacesVisibleWindowsBackToFrontAndThePointer) {
    SimState state = defaultMac();
    while (!state.windows.empty()) state.closeWindow(state.windows.front().number);
    const auto& display = *state.display(1);
    const uint64_t current = display.currentSpace;
    const uint64_t other = state.addSpace(1, SpaceType::ordinary);
    RunningApp app;
    app.bundleIdentifier = "com.example.Painter";
    app.name = "Painter";
    const int32_t pid = state.addApp(app);
    const auto open = [&](uint64_t space, platform::Rect frame) {
        Window window;
        window.ownerPid = pid;
        window.spaces = {space};
        window.frame = frame;
        return state.addWindow(window);
    };
    const uint32_t back = open(current, {0, 0, 756, 491});
    const uint32_t front = open(current, {378, 0, 756, 491});  // opens in front, over the back one's right half
    const uint32_t elsewhere = open(other, {0, 491, 756, 491});
    const uint32_t minimized = open(current, {756, 491, 756, 491});
    state.setMinimized(minimized, true);
    state.hid.pointerX = 1400;
    state.hid.pointerY = 900;
    Commands::runScript(state, nlohmann::json::array({{{"command", "setCaptureScene"},
                                                       {"desktopColor", {10, 20, 30}},
                                                       {"windowColors", {{back, {200, 0, 0}}, {front, {0, 0, 200}}}}}}));

    const auto picture = ScreenPicture::of(state, 1, 1512, 982, true);
    ASSERT_TRUE(picture);
    const auto buffer = picture->render();
    EXPECT_EQ(pixel(buffer, 100, 100), ScreenPicture::ycbcr({200, 0, 0}));
    EXPECT_EQ(pixel(buffer, 600, 100), ScreenPicture::ycbcr({0, 0, 200})) << "the front window covers the back one";
    EXPECT_EQ(pixel(buffer, 100, 700), ScreenPicture::ycbcr({10, 20, 30})) << "a window of another Space";
    EXPECT_EQ(pixel(buffer, 1000, 700), ScreenPicture::ycbcr({10, 20, 30})) << "a minimized window";
    EXPECT_EQ(pixel(buffer, 1404, 904), ScreenPicture::ycbcr({250, 250, 250})) << "the pointer";
    EXPECT_NE(state.capture.windowColor(elsewhere), state.capture.desktopColor);

    EXPECT_EQ(ScreenPicture::of(state, 1, 1512, 982, true), picture) << "an unchanged screen is the same picture";
    state.moveWindow(front, {400, 0, 756, 491});
    EXPECT_NE(ScreenPicture::of(state, 1, 1512, 982, true), picture);
    EXPECT_FALSE(ScreenPicture::of(state, 99, 1512, 982, true)) << "no such display";
}

}  // namespace
}  // namespace vantoro::sim
