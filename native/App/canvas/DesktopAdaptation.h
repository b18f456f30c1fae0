#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class VTDesktopAdapter;

// Adapts the private virtual display of `adapter` to a planned canvas and
// waits for it to settle: at scale 2 then 1 when 2 is asked for, else at 1
// alone; each scale gets one adaptation and at most `kSettleAttempts`
// settle attempts, `kSettlePause` apart. Answers the scale in effect.
//
// Before every adaptation and settle attempt a cancelled `token` or a failed
// `stillValid()` throws CancellationError; a false `mayContinue()` (local
// input) ends the adaptation with the scale of the adapter's current route
// and no further effect. `beforeEffect` runs before each of the adapter's
// calls and `recordOwned` after each; what they throw passes unchanged.
//
// Throws MacError::message (`kNotAdaptedText`) when the adapter refuses, the
// last scale never settles, or local input leaves no usable route, and
// NativeFullscreenSourceFailure::changed when a protected fullscreen source's
// display preimage changed. The display stays as the adapter left it.
class DesktopAdaptation {
public:
    // What the capture start hands the adaptation.
    struct Hooks {
        std::function<bool()> stillValid;
        std::function<bool()> mayContinue;
        std::function<void()> beforeEffect;
        std::function<void()> recordOwned;
    };
    // Whether the adapter protects the preimage of a native-fullscreen source,
    // which must then hold after every call.
    enum class Ownership { ordinary, protectedFullscreenSource };

    static constexpr int kSettleAttempts = 10;
    static constexpr std::chrono::milliseconds kSettlePause{100};
    static constexpr const char* kNotAdaptedText =
        "This desktop could not be adapted. Choose Mac proportions, or turn off an existing display mirror arrangement "
        "before trying again.";

    static QCoro::Task<int> adaptDesktop(VTDesktopAdapter& adapter, uint64_t width, uint64_t height, int scale, Hooks hooks,
                                         Ownership ownership, platform::CancellationToken token = {});

private:
    DesktopAdaptation(VTDesktopAdapter& adapter, Hooks hooks, Ownership ownership, platform::CancellationToken token);

    QCoro::Task<int> adapt(uint64_t width, uint64_t height, int scale);
    // What ends the adaptation before its next effect, if anything: the
    // route's scale after local input.
    std::optional<int> interrupted() const;
    // The checks after each of the adapter's calls.
    void afterEffect() const;

    VTDesktopAdapter& adapter_;
    Hooks hooks_;
    Ownership ownership_;
    platform::CancellationToken token_;
};

}  // namespace vantoro
