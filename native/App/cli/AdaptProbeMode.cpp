#include "native/App/cli/AdaptProbeMode.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/ModeHost.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro::cli {
namespace {

using namespace std::chrono_literals;

struct Shape {
    uint64_t width;
    uint64_t height;
    // Tried in this order until one settles.
    std::vector<uint64_t> scales;
};

const Shape kLandscape{1280, 960, {1}};
const Shape kPortrait{780, 1560, {1}};
const Shape kRetinaPortrait{1560, 2160, {2, 1}};
const Shape kPhone{784, 1608, {2, 1}};
constexpr int kSettleAttempts = 10;

// The private display's size in points (truncated) and its mode in pixels.
struct Sizes {
    int64_t logicalWidth = 0;
    int64_t logicalHeight = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
};

class AdaptProbe {
public:
    AdaptProbe(uint32_t mainDisplay, platform::DisplayRect mainBounds) : mainDisplay_(mainDisplay), mainBounds_(mainBounds) {}

    QCoro::Task<int> run() {
        auto landscapeTest = settle(kLandscape);
        const bool landscape = (co_await std::move(landscapeTest)).has_value();
        co_await pause(1500ms);
        const Sizes landscapeSizes = privateSizes();
        const bool sameDesktopMirror = landscape && mirrorsPrivateDisplay();

        auto portraitTest = settle(kPortrait);
        const bool portrait = (co_await std::move(portraitTest)).has_value();
        co_await pause(1500ms);
        const Sizes portraitSizes = privateSizes();
        const bool portraitMirror = portrait && mirrorsPrivateDisplay();

        auto retinaTest = settle(kRetinaPortrait);
        const bool retina = (co_await std::move(retinaTest)) == 2u;
        co_await pause(1500ms);
        const Sizes retinaSizes = privateSizes();
        const bool retinaMirror = mirrorsPrivateDisplay();
        const bool retinaCorrect = retina && retinaMirror && retinaSizes.logicalWidth == 780 &&
                                   retinaSizes.logicalHeight == 1080 && pixels(retinaSizes, 1560, 2160);
        write(nlohmann::ordered_json{{"retinaAdapted", retina},
                                     {"retinaMirror", retinaMirror},
                                     {"retinaLogicalWidth", retinaSizes.logicalWidth},
                                     {"retinaLogicalHeight", retinaSizes.logicalHeight},
                                     {"retinaPixelWidth", retinaSizes.pixelWidth},
                                     {"retinaPixelHeight", retinaSizes.pixelHeight}});

        auto phoneTest = settle(kPhone);
        const std::optional<uint64_t> phoneScale = co_await std::move(phoneTest);
        const Sizes phoneSizes = privateSizes();
        const bool phoneAdapted = phoneScale && mirrorsPrivateDisplay() && pixels(phoneSizes, 784, 1608);
        write(nlohmann::ordered_json{{"phoneAdapted", phoneAdapted},
                                     {"phoneScale", phoneScale.value_or(0)},
                                     {"phoneLogicalWidth", phoneSizes.logicalWidth},
                                     {"phoneLogicalHeight", phoneSizes.logicalHeight},
                                     {"phonePixelWidth", phoneSizes.pixelWidth},
                                     {"phonePixelHeight", phoneSizes.pixelHeight}});

        adapter_.close();
        co_await pause(1s);
        const auto bounds = platform::DisplayServices::bounds(mainDisplay_);
        const bool restored = platform::DisplayServices::mirrorsDisplay(mainDisplay_) == 0 && bounds &&
                              bounds->width == mainBounds_.width && bounds->height == mainBounds_.height;
        write(nlohmann::ordered_json{{"created", landscape},
                                     {"sameDesktopMirror", sameDesktopMirror},
                                     {"landscapeWidth", landscapeSizes.logicalWidth},
                                     {"landscapeHeight", landscapeSizes.logicalHeight},
                                     {"portraitMirror", portraitMirror},
                                     {"portraitWidth", portraitSizes.logicalWidth},
                                     {"portraitHeight", portraitSizes.logicalHeight},
                                     {"retinaCorrect", retinaCorrect},
                                     {"restored", restored}});
        co_return retinaCorrect&& sameDesktopMirror&& portraitMirror&& phoneAdapted&& restored ? done : failed;
    }

private:
    // The scale the shape settled at; nothing when the adapter refused it or
    // no scale settled within its ten attempts.
    QCoro::Task<std::optional<uint64_t>> settle(const Shape& shape) {
        for (const uint64_t scale : shape.scales) {
            auto adapting = adapter_.adaptWithWidth(shape.width, shape.height, scale);
            if (!co_await std::move(adapting)) co_return std::nullopt;
            for (int attempt = 0; attempt < kSettleAttempts; ++attempt) {
                co_await pause(100ms);
                if (adapter_.settleWithWidth(shape.width, shape.height, scale)) co_return scale;
            }
        }
        co_return std::nullopt;
    }

    static QCoro::Task<void> pause(std::chrono::nanoseconds duration) {
        auto pausing = platform::Clock::current().pause(duration);
        co_await std::move(pausing);
    }

    // Without a private display there is nothing to mirror, whatever the
    // main display shows.
    bool mirrorsPrivateDisplay() const {
        return adapter_.displayID() != 0 && platform::DisplayServices::mirrorsDisplay(mainDisplay_) == adapter_.displayID();
    }

    Sizes privateSizes() const {
        Sizes sizes;
        if (const auto bounds = platform::DisplayServices::bounds(adapter_.displayID())) {
            sizes.logicalWidth = static_cast<int64_t>(bounds->width);
            sizes.logicalHeight = static_cast<int64_t>(bounds->height);
        }
        if (const auto mode = platform::DisplayServices::currentMode(adapter_.displayID())) {
            sizes.pixelWidth = mode->pixelWidth;
            sizes.pixelHeight = mode->pixelHeight;
        }
        return sizes;
    }

    static bool pixels(const Sizes& sizes, int64_t width, int64_t height) {
        return sizes.pixelWidth == width && sizes.pixelHeight == height;
    }

    static void write(const nlohmann::ordered_json& line) {
        std::printf("%s\n", platform::JsonWriter::write(line).c_str());
        std::fflush(stdout);
    }

    VTDesktopAdapter adapter_;
    uint32_t mainDisplay_;
    platform::DisplayRect mainBounds_;
};

}  // namespace

int runAdaptProbe(ModeContext& context) {
    return ModeHost::prohibitedApplication(context.argc, context.argv, []() -> QCoro::Task<int> {
        const uint32_t mainDisplay = platform::DisplayServices::mainDisplayID();
        AdaptProbe probe(mainDisplay, platform::DisplayServices::bounds(mainDisplay).value_or(platform::DisplayRect{}));
        auto running = probe.run();
        co_return co_await std::move(running);
    });
}

}  // namespace vantoro::cli
