#include "platform/machine/CaptureScene.h"

namespace vantoro::sim {

CaptureScene::Color CaptureScene::windowColor(uint32_t number) const {
    if (const auto found = windowColors.find(number); found != windowColors.end()) return found->second;
    // Well apart from one another and from the desktop, and never black or
    // white, so a picture shows which window is where.
    const uint32_t mixed = number * 2654435761u;
    return {static_cast<uint8_t>(64 + (mixed >> 24) % 160), static_cast<uint8_t>(64 + (mixed >> 16) % 160),
            static_cast<uint8_t>(64 + (mixed >> 8) % 160)};
}

}  // namespace vantoro::sim
