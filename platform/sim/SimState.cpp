#include "platform/sim/SimState.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/sim/SimError.h"

namespace vantoro::sim {
namespace {

// The first item that matches, const or not as `items` is; nullptr when none does.
template <typename Items, typename Predicate>
auto findIn(Items& items, Predicate predicate) -> decltype(&*items.begin()) {
    auto found = std::find_if(items.begin(), items.end(), predicate);
    return found == items.end() ? nullptr : &*found;
}

[[noreturn]] void notFound(const std::string& what) { throw SimError(SimError::Case::notFound, "no " + what); }

void requireValidFrame(const Rect& frame) {
    if (!frame.isValid()) throw SimError(SimError::Case::invalid, "a frame needs finite numbers and a size of at least 0");
}

}  // namespace

const RunningApp* SimState::app(int32_t pid) const {
    return findIn(apps, [&](const RunningApp& app) { return app.pid == pid; });
}

const Window* SimState::window(uint32_t number) const {
    return findIn(windows, [&](const Window& window) { return window.number == number; });
}

const Display* SimState::display(uint32_t id) const {
    return findIn(displays, [&](const Display& display) { return display.id == id; });
}

const Display* SimState::mainDisplay() const {
    return findIn(displays, [](const Display& display) { return display.isMain; });
}

const Display* SimState::displayOfSpace(uint64_t space) const {
    return findIn(displays, [&](const Display& display) { return display.space(space) != nullptr; });
}

Window& SimState::requireWindow(uint32_t number) {
    Window* found = findIn(windows, [&](const Window& window) { return window.number == number; });
    if (!found) notFound("window " + std::to_string(number));
    return *found;
}

RunningApp& SimState::requireApp(int32_t pid) {
    RunningApp* found = findIn(apps, [&](const RunningApp& app) { return app.pid == pid; });
    if (!found) notFound("simulated process " + std::to_string(pid));
    return *found;
}

Display& SimState::requireDisplay(uint32_t id) {
    Display* found = findIn(displays, [&](const Display& display) { return display.id == id; });
    if (!found) notFound("display " + std::to_string(id));
    return *found;
}

// Start times in microseconds since 1970 from the platform clock, strictly
// increasing so no two processes of one machine share a birth.
uint64_t SimState::nextBirth() {
    const int64_t now = platform::Clock::current().wallMilliseconds() * 1000;
    lastBirth = std::max(lastBirth + 1, now > 0 ? static_cast<uint64_t>(now) : uint64_t{1});
    return lastBirth;
}

void SimState::refreshOnScreen() {
    for (auto& window : windows) {
        const RunningApp* owner = app(window.ownerPid);
        const bool onCurrentSpace = std::any_of(window.spaces.begin(), window.spaces.end(), [&](uint64_t space) {
            const Display* display = displayOfSpace(space);
            return display && display->currentSpace == space;
        });
        window.onScreen = onCurrentSpace && !window.minimized && !(owner && owner->hidden);
    }
}

int32_t SimState::addApp(RunningApp app) {
    if (app.bundleIdentifier.empty() || app.name.empty()) {
        throw SimError(SimError::Case::invalid, "an app needs a bundle identifier and a name");
    }
    if (app.executablePath.empty()) app.executablePath = "/Applications/" + app.name + ".app/Contents/MacOS/" + app.name;
    app.pid = nextPid++;
    app.birth = nextBirth();
    if (app.frontmost) {
        for (auto& other : apps) other.frontmost = false;
    }
    apps.push_back(std::move(app));
    refreshOnScreen();
    return apps.back().pid;
}

uint32_t SimState::addWindow(Window window) {
    const RunningApp& owner = requireApp(window.ownerPid);
    requireValidFrame(window.frame);
    if (window.spaces.empty()) {
        const Display* main = mainDisplay();
        if (!main) notFound("main display");
        window.spaces = {main->currentSpace};
    }
    for (uint64_t space : window.spaces) {
        if (!displayOfSpace(space)) notFound("Space " + std::to_string(space));
    }
    window.number = nextWindowNumber++;
    window.ownerBirth = owner.birth;
    windows.insert(windows.begin(), std::move(window));
    refreshOnScreen();
    return windows.front().number;
}

void SimState::closeWindow(uint32_t number) {
    requireWindow(number);
    std::erase_if(windows, [&](const Window& window) { return window.number == number; });
}

void SimState::moveWindow(uint32_t number, const Rect& frame) {
    requireValidFrame(frame);
    requireWindow(number).frame = frame;
}

void SimState::moveWindowToSpace(uint32_t number, uint64_t space) {
    Window& window = requireWindow(number);
    if (!displayOfSpace(space)) notFound("Space " + std::to_string(space));
    window.spaces = {space};
    refreshOnScreen();
}

void SimState::endProcess(int32_t pid) {
    requireApp(pid);
    std::erase_if(windows, [&](const Window& window) { return window.ownerPid == pid; });
    std::erase_if(apps, [&](const RunningApp& app) { return app.pid == pid; });
}

uint64_t SimState::rebirthProcess(int32_t pid) {
    RunningApp& app = requireApp(pid);
    std::erase_if(windows, [&](const Window& window) { return window.ownerPid == pid; });
    app.birth = nextBirth();
    return app.birth;
}

void SimState::setCurrentSpace(uint32_t displayId, uint64_t space) {
    Display& display = requireDisplay(displayId);
    if (!display.space(space)) notFound("Space " + std::to_string(space) + " on display " + std::to_string(displayId));
    display.currentSpace = space;
    refreshOnScreen();
}

uint64_t SimState::addSpace(uint32_t displayId, SpaceType type) {
    Display& display = requireDisplay(displayId);
    display.spaces.push_back(Space{nextSpaceId++, type, 0});
    return display.spaces.back().id;
}

uint32_t SimState::createPowerAssertion(std::string type, std::string name, int32_t ownerPid) {
    if (nextAssertionId == 0) ++nextAssertionId;
    const uint32_t id = nextAssertionId++;
    powerAssertions.push_back({id, std::move(type), std::move(name), ownerPid});
    return id;
}

bool SimState::releasePowerAssertion(uint32_t id) {
    const auto before = powerAssertions.size();
    std::erase_if(powerAssertions, [&](const PowerAssertion& assertion) { return assertion.id == id; });
    return powerAssertions.size() != before;
}

void SimState::addFault(FaultRule rule) {
    rule.validate();
    faults.push_back(std::move(rule));
}

std::optional<FaultRule> SimState::takeFault(std::string_view operation) {
    auto rule = std::find_if(faults.begin(), faults.end(), [&](const FaultRule& r) { return r.operation == operation; });
    if (rule == faults.end()) return std::nullopt;
    if (rule->skip > 0) {
        --rule->skip;
        return std::nullopt;
    }
    FaultRule taken = *rule;
    if (--rule->count == 0) faults.erase(rule);
    return taken;
}

bool SimState::hasFault(std::string_view operation) const {
    return std::any_of(faults.begin(), faults.end(), [&](const FaultRule& r) { return r.operation == operation; });
}

}  // namespace vantoro::sim
