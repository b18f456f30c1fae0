// Applications of real processes, beside the rest of SimState.

#include <algorithm>

#include "platform/process/ProcessTable.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

void SimState::addRealProcessApp(RunningApp app) {
    if (app.pid < 1 || app.pid > platform::kLargestLinuxPid || app.birth == 0) {
        throw SimError(SimError::Case::invalid, "a real process's application needs its pid and birth");
    }
    app.realProcess = true;
    std::erase_if(apps, [&](const RunningApp& known) { return known.pid == app.pid; });
    apps.push_back(std::move(app));
}

bool SimState::hasRealProcessAppWithoutProcess(const std::function<bool(int32_t, uint64_t)>& alive) const {
    return std::any_of(apps.begin(), apps.end(),
                       [&](const RunningApp& app) { return app.realProcess && !alive(app.pid, app.birth); });
}

void SimState::removeRealProcessAppsWithoutProcess(const std::function<bool(int32_t, uint64_t)>& alive) {
    std::erase_if(apps, [&](const RunningApp& app) { return app.realProcess && !alive(app.pid, app.birth); });
}

}  // namespace vantoro::sim
