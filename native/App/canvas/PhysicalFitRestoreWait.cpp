#include "native/App/canvas/PhysicalFitRestoreWait.h"

namespace vantoro {
namespace {

using Trigger = PhysicalFitRestore::Trigger;

struct Timing {
    double quietFor;
    std::optional<double> timeOut;
};

Timing timing(Trigger trigger) {
    switch (trigger) {
        case Trigger::unlock: return {1.0, 12.0};
        case Trigger::firstPicture: return {0.3, 8.0};
        case Trigger::localInputQuiet: return {3.0, std::nullopt};
    }
    return {3.0, std::nullopt};
}

}  // namespace

PhysicalFitRestoreWait::Decision PhysicalFitRestoreWait::observe(double now, uint64_t inputEpoch, Front front) {
    const bool loginWindow = front == Front::loginWindow;
    if (!lastEpoch || *lastEpoch != inputEpoch || loginWindow) {
        lastEpoch = inputEpoch;
        quietSince = now;
    }
    const Timing rule = timing(trigger);
    if (now - *quietSince >= rule.quietFor && !loginWindow) return Decision::go;
    if (rule.timeOut && now - startedAt >= *rule.timeOut) return loginWindow ? Decision::giveUp : Decision::go;
    return Decision::wait;
}

}  // namespace vantoro
