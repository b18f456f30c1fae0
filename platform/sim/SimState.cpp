#include "platform/sim/SimState.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/tasks/Clock.h"
#include "platform/encoding/Uuid.h"
#include "platform/machine/SimError.h"

namespace vantoro::sim {
namespace {

// The first item that matches, const or not as `items` is; nullptr when none does.
template <typename Items, typename Predicate>
auto findIn(Items& items, Predicate predicate) -> decltype(&*items.begin()) {
    auto found = std::find_if(items.begin(), items.end(), predicate);
    return found == items.end() ? nullptr : &*found;
}

[[noreturn]] void notFound(const std::string& what) { throw SimError(SimError::Case::notFound, "no " + what); }

void requireValidFrame(const platform::Rect& frame) {
    if (!frame.isValid()) throw SimError(SimError::Case::invalid, "a frame needs finite numbers and a size of at least 0");
}

[[noreturn]] void invalid(const std::string& why) { throw SimError(SimError::Case::invalid, why); }

// The mode a display gets when nothing says otherwise.
constexpr platform::DisplayMode kDefaultMode{1920, 1080, 1920, 1080, 1};

// Where the next display goes: right of every display that shows its own picture.
double rightEdge(const std::vector<Display>& displays) {
    double edge = 0;
    for (const auto& display : displays) {
        if (!display.mirrorOf) edge = std::max(edge, display.bounds.x + display.bounds.width);
    }
    return edge;
}

void requirePositiveSizes(const platform::DisplayMode& mode) {
    if (mode.pointWidth <= 0 || mode.pointHeight <= 0 || mode.pixelWidth <= 0 || mode.pixelHeight <= 0) {
        invalid("a display mode needs positive point and pixel sizes");
    }
}

// A display's modes, with the current one among them.
void settleModes(Display& display) {
    std::erase(display.modes, platform::DisplayMode{});
    if (display.modes.empty()) {
        if (display.mode.pointWidth == 0 && display.mode.pointHeight == 0) display.mode = kDefaultMode;
        display.modes = {display.mode};
    } else if (display.mode == platform::DisplayMode{}) {
        display.mode = display.modes.front();
    } else if (std::find(display.modes.begin(), display.modes.end(), display.mode) == display.modes.end()) {
        invalid("a display's current mode must be one of its modes");
    }
    for (const auto& mode : display.modes) requirePositiveSizes(mode);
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
    const Display* owner = findIn(displays, [&](const Display& display) { return display.space(space) != nullptr; });
    const Display* shown = owner && owner->mirrorOf ? display(*owner->mirrorOf) : nullptr;
    return shown ? shown : owner;
}

std::vector<Space> SimState::shownSpaces(const Display& shown) const {
    if (shown.mirrorOf) return {};
    std::vector<Space> spaces = shown.spaces;
    for (const auto& mirror : displays) {
        if (mirror.mirrorOf == shown.id) spaces.insert(spaces.end(), mirror.spaces.begin(), mirror.spaces.end());
    }
    return spaces;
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
        window.onScreen = onCurrentSpace && !window.minimized && !window.orderedOut && !(owner && owner->hidden);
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

void SimState::moveWindow(uint32_t number, const platform::Rect& frame) {
    requireValidFrame(frame);
    requireWindow(number).frame = frame;
}

void SimState::growWindow(uint32_t number, double width, double height) {
    const platform::Rect& frame = requireWindow(number).frame;
    moveWindow(number, platform::Rect{frame.x, frame.y, frame.width + width, frame.height + height});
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
    std::erase_if(accessibility, [&](const AppAccessibility& answers) { return answers.pid == pid; });
    removeVirtualDisplaysWithoutOwner([&](int32_t owner, uint64_t) { return owner != pid; });
}

uint64_t SimState::rebirthProcess(int32_t pid) {
    RunningApp& app = requireApp(pid);
    std::erase_if(windows, [&](const Window& window) { return window.ownerPid == pid; });
    std::erase_if(accessibility, [&](const AppAccessibility& answers) { return answers.pid == pid; });
    const uint64_t birth = app.birth = nextBirth();
    removeVirtualDisplaysWithoutOwner(
        [&](int32_t owner, uint64_t ownerBirth) { return owner != pid || ownerBirth == birth; });
    return birth;
}

void SimState::setCurrentSpace(uint32_t displayId, uint64_t space) {
    Display& display = requireDisplay(displayId);
    if (displayOfSpace(space) != &display) {
        notFound("Space " + std::to_string(space) + " on display " + std::to_string(displayId));
    }
    display.currentSpace = space;
    refreshOnScreen();
}

uint64_t SimState::addSpace(uint32_t displayId, SpaceType type) {
    Display& display = requireDisplay(displayId);
    display.spaces.push_back(Space{nextSpaceId++, type, 0});
    const uint64_t id = display.spaces.back().id;
    if (type == SpaceType::ordinary) joinNewSpace(id);
    return id;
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

uint32_t SimState::addDisplay(Display display) {
    settleModes(display);
    if (display.uuid.empty()) {
        display.uuid = platform::Uuid::random().string();
    } else {
        const auto uuid = platform::Uuid::parse(display.uuid);
        if (!uuid) invalid("a display UUID must be 8-4-4-4-12 hexadecimal digits");
        display.uuid = uuid->string();
    }
    for (const auto& other : displays) nextDisplayId = std::max(nextDisplayId, other.id + 1);
    display.id = nextDisplayId++;
    display.isMain = displays.empty();
    display.mirrorOf.reset();
    display.bounds = {rightEdge(displays), 0, static_cast<double>(display.mode.pointWidth),
                      static_cast<double>(display.mode.pointHeight)};
    display.spaces = {Space{nextSpaceId++, SpaceType::ordinary, 0}};
    display.currentSpace = display.spaces.front().id;
    displays.push_back(std::move(display));
    return displays.back().id;
}

void SimState::removeDisplay(uint32_t id) {
    const Display removed = requireDisplay(id);
    if (displays.size() == 1) invalid("the last display cannot be removed");
    const std::vector<Display> before = displays;
    std::erase_if(displays, [&](const Display& display) { return display.id == id; });
    std::erase_if(displayReverts, [&](const DisplayRevert& revert) { return revert.display == id; });
    if (removed.isMain) {
        auto successor = std::find_if(displays.begin(), displays.end(), [&](const Display& d) { return d.mirrorOf == id; });
        if (successor == displays.end()) {
            successor = std::find_if(displays.begin(), displays.end(), [](const Display& d) { return !d.mirrorOf; });
        }
        if (successor == displays.end()) successor = displays.begin();
        successor->isMain = true;
    }
    arrangeDisplays(std::nullopt);
    settleCurrentSpaces(before);
    const std::set<uint64_t> adopted = adoptFullScreenSpaces(removed);
    const uint64_t fallback = mainDisplay()->currentSpace;
    for (auto& window : windows) {
        const size_t before = window.spaces.size();
        for (const auto& space : removed.spaces) {
            if (!adopted.contains(space.id)) window.spaces.erase(space.id);
        }
        if (before > 0 && window.spaces.empty()) window.spaces = {fallback};
    }
    refitFullScreenWindows(before);
    refreshOnScreen();
}

void SimState::setVirtualDisplayModes(uint32_t id, bool hiDPI, const std::vector<std::pair<int64_t, int64_t>>& pointSizes,
                                      double refreshRate) {
    Display& display = requireDisplay(id);
    if (!display.virtualDisplay) invalid("display " + std::to_string(id) + " is not a virtual display");
    if (pointSizes.empty()) invalid("virtual display settings need at least one mode");
    std::vector<platform::DisplayMode> modes;
    int32_t nextModeID = 1;
    for (const auto& [width, height] : pointSizes) {
        if (hiDPI) modes.push_back({width, height, width * 2, height * 2, nextModeID++});
        modes.push_back({width, height, width, height, nextModeID++});
    }
    const VirtualDisplayInfo& info = *display.virtualDisplay;
    for (const auto& mode : modes) {
        requirePositiveSizes(mode);
        if (mode.pixelWidth > info.maxPixelsWide || mode.pixelHeight > info.maxPixelsHigh) {
            invalid("a virtual display mode is larger than its descriptor allows");
        }
    }
    const std::vector<Display> before = displays;
    display.modes = std::move(modes);
    display.mode = display.modes[hiDPI ? 1 : 0];
    display.virtualDisplay->hiDPI = hiDPI;
    display.virtualDisplay->refreshRate = refreshRate;
    arrangeDisplays(std::nullopt);
    refitFullScreenWindows(before);
}

void SimState::configureDisplays(const std::vector<platform::DisplayChange>& changes) {
    applyConfiguration(changes);
    std::erase_if(displayReverts, [&](const DisplayRevert& revert) {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const platform::DisplayChange& change) { return change.display == revert.display; });
    });
}

void SimState::configureDisplaysForProcess(const std::vector<platform::DisplayChange>& changes, int32_t pid, uint64_t birth) {
    std::vector<DisplayRevert> reverts = displayReverts;
    for (const auto& change : changes) {
        auto existing = std::find_if(reverts.begin(), reverts.end(), [&](const DisplayRevert& r) { return r.display == change.display; });
        if (existing == reverts.end()) {
            const Display& display = requireDisplay(change.display);
            reverts.push_back({display.id, pid, birth, display.mirrorOf.value_or(0), display.bounds.x, display.bounds.y, display.mode});
        } else {
            // The settings from before the first change stay; the latest process to change the display owns them.
            existing->ownerPid = pid;
            existing->ownerBirth = birth;
        }
    }
    applyConfiguration(changes);
    displayReverts = std::move(reverts);
}

void SimState::revertDisplaysOfEndedProcesses(const std::function<bool(int32_t, uint64_t)>& alive) {
    std::vector<DisplayRevert> ended;
    std::erase_if(displayReverts, [&](const DisplayRevert& revert) {
        if (alive(revert.ownerPid, revert.ownerBirth)) return false;
        ended.push_back(revert);
        return true;
    });
    std::vector<platform::DisplayChange> changes;
    for (const auto& revert : ended) {
        const Display* display = this->display(revert.display);
        if (!display) continue;
        platform::DisplayChange change{
            revert.display, 0,
            std::pair(static_cast<int32_t>(std::lround(revert.x)), static_cast<int32_t>(std::lround(revert.y))), std::nullopt};
        if (const Display* master = revert.mirrorOf ? this->display(revert.mirrorOf) : nullptr; master && !master->mirrorOf) {
            change.mirrorOf = revert.mirrorOf;
        }
        if (display->modeWithID(revert.mode.modeID) && *display->modeWithID(revert.mode.modeID) == revert.mode) {
            change.mode = revert.mode;
        }
        changes.push_back(std::move(change));
    }
    if (changes.empty()) return;
    try {
        applyConfiguration(changes);
    } catch (const SimError&) {
        // Together they would make a mirror of a mirror: each on its own, as far as the machine allows.
        for (const auto& change : changes) {
            try {
                applyConfiguration({change});
            } catch (const SimError&) {
            }
        }
    }
}

void SimState::applyConfiguration(const std::vector<platform::DisplayChange>& changes) {
    // Checked as a whole first: a refused configuration changes nothing.
    std::map<uint32_t, std::optional<uint32_t>> mirrors;
    for (const auto& display : displays) mirrors[display.id] = display.mirrorOf;
    for (const auto& change : changes) {
        const Display& display = requireDisplay(change.display);
        if (change.mirrorOf && *change.mirrorOf != 0) {
            requireDisplay(*change.mirrorOf);
            if (*change.mirrorOf == change.display) invalid("a display cannot mirror itself");
        }
        if (change.mirrorOf) mirrors[change.display] = *change.mirrorOf ? std::optional(*change.mirrorOf) : std::nullopt;
        if (change.mode && std::find(display.modes.begin(), display.modes.end(), *change.mode) == display.modes.end()) {
            invalid("display " + std::to_string(change.display) + " has no such mode");
        }
    }
    for (const auto& [id, master] : mirrors) {
        if (master && mirrors[*master]) invalid("a display cannot mirror a display that mirrors another");
    }
    const std::vector<Display> before = displays;
    std::optional<uint32_t> placedAtOrigin;
    for (const auto& change : changes) {
        Display& display = requireDisplay(change.display);
        if (change.mode) display.mode = *change.mode;
        if (change.mirrorOf) display.mirrorOf = *change.mirrorOf ? std::optional(*change.mirrorOf) : std::nullopt;
        if (change.origin) {
            display.bounds.x = change.origin->first;
            display.bounds.y = change.origin->second;
            if (change.origin->first == 0 && change.origin->second == 0) placedAtOrigin = change.display;
        }
    }
    arrangeDisplays(placedAtOrigin);
    settleCurrentSpaces(before);
    gatherMirroredFullScreenSpaces(before);
    refitFullScreenWindows(before);
    refreshOnScreen();
}

void SimState::settleCurrentSpaces(const std::vector<Display>& before) {
    const auto was = [&](uint32_t id) -> const Display* {
        return findIn(before, [&](const Display& display) { return display.id == id; });
    };
    // A display that stops mirroring keeps the pair's current Space when it is one of its own.
    for (auto& display : displays) {
        const Display* earlier = was(display.id);
        const Display* master = earlier && earlier->mirrorOf ? was(*earlier->mirrorOf) : nullptr;
        if (master && display.mirrorOf != master->id && display.space(master->currentSpace)) {
            display.currentSpace = master->currentSpace;
        }
    }
    // The main display that starts mirroring keeps showing what it showed.
    for (const auto& display : displays) {
        const Display* earlier = was(display.id);
        if (display.mirrorOf && earlier && earlier->isMain && !earlier->mirrorOf) {
            requireDisplay(*display.mirrorOf).currentSpace = earlier->currentSpace;
        }
    }
    for (auto& display : displays) {
        if (display.mirrorOf) continue;
        const auto shown = shownSpaces(display);
        const bool current = std::any_of(shown.begin(), shown.end(), [&](const Space& s) { return s.id == display.currentSpace; });
        if (!current) display.currentSpace = shown.empty() ? 0 : shown.front().id;
    }
}

void SimState::removeVirtualDisplaysWithoutOwner(const std::function<bool(int32_t, uint64_t)>& alive) {
    std::vector<uint32_t> orphans;
    for (const auto& display : displays) {
        if (display.virtualDisplay && !alive(display.virtualDisplay->ownerPid, display.virtualDisplay->ownerBirth)) {
            orphans.push_back(display.id);
        }
    }
    for (uint32_t id : orphans) {
        if (displays.size() > 1) removeDisplay(id);
    }
}

void SimState::arrangeDisplays(std::optional<uint32_t> preferredMain) {
    auto find = [&](uint32_t id) -> Display* {
        return findIn(displays, [&](const Display& display) { return display.id == id; });
    };
    for (auto& display : displays) {
        const Display* master = display.mirrorOf ? find(*display.mirrorOf) : nullptr;
        if (display.mirrorOf && (!master || master->id == display.id || master->mirrorOf)) display.mirrorOf.reset();
        if (!display.mirrorOf) {
            display.bounds.width = static_cast<double>(display.mode.pointWidth);
            display.bounds.height = static_cast<double>(display.mode.pointHeight);
        }
    }
    Display* main = preferredMain ? find(*preferredMain) : nullptr;
    if (main && main->mirrorOf) main = nullptr;
    if (!main) {
        Display* current = findIn(displays, [](const Display& display) { return display.isMain; });
        main = current && current->mirrorOf ? find(*current->mirrorOf) : current;
    }
    if (!main) main = findIn(displays, [](const Display& display) { return !display.mirrorOf; });
    if (!main) return;
    for (auto& display : displays) display.isMain = &display == main;

    // The main display is the origin of the global coordinates.
    const double dx = main->bounds.x;
    const double dy = main->bounds.y;
    std::vector<const Display*> placed{main};
    for (auto& display : displays) {
        if (display.mirrorOf) continue;
        display.bounds.x -= dx;
        display.bounds.y -= dy;
    }
    for (auto& display : displays) {
        if (display.mirrorOf || &display == main) continue;
        const bool collides = std::any_of(placed.begin(), placed.end(),
                                          [&](const Display* other) { return display.bounds.intersects(other->bounds); });
        if (collides) {
            double edge = 0;
            for (const Display* other : placed) edge = std::max(edge, other->bounds.x + other->bounds.width);
            display.bounds.x = edge;
            display.bounds.y = 0;
        }
        placed.push_back(&display);
    }
    for (auto& display : displays) {
        if (display.mirrorOf) display.bounds = find(*display.mirrorOf)->bounds;
    }
}

void SimState::setSpaceCompatID(uint64_t space, int32_t compatID) {
    for (auto& display : displays) {
        for (auto& candidate : display.spaces) {
            if (candidate.id == space) {
                candidate.compatID = compatID;
                return;
            }
        }
    }
    notFound("Space " + std::to_string(space));
}

const AppAccessibility* SimState::appAccessibility(int32_t pid) const {
    return findIn(accessibility, [&](const AppAccessibility& answers) { return answers.pid == pid; });
}

void SimState::setAccessibility(AppAccessibility answers) {
    requireApp(answers.pid);
    std::erase_if(accessibility, [&](const AppAccessibility& other) { return other.pid == answers.pid; });
    accessibility.push_back(std::move(answers));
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
