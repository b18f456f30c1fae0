#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// What the screen-capture stream shows and hears beyond the windows'
// geometry: the desktop's colour, each window's fill colour (a window not
// listed gets one drawn from its number) and the apps that play a tone.
// Colours are 8-bit RGB.
struct CaptureScene {
    using Color = std::array<uint8_t, 3>;

    struct Tone {
        int32_t pid = 0;
        double hertz = 440;
        bool operator==(const Tone&) const = default;
    };

    Color desktopColor{40, 70, 110};
    std::map<uint32_t, Color> windowColors;
    std::vector<Tone> tones;

    bool operator==(const CaptureScene&) const = default;

    Color windowColor(uint32_t number) const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CaptureScene::Tone, pid, hertz)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CaptureScene, desktopColor, windowColors, tones)

}  // namespace vantoro::sim
