#include "native/bridge/VTNativeSpaceBridge.h"

#include <unistd.h>

#include <mutex>
#include <set>

#include "platform/types/AXError.h"
#include "platform/mac/DisplayServices.h"
#include "platform/types/PlatformException.h"
#include "platform/process/ProcessTable.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

namespace WindowServer = platform::WindowServer;
using nlohmann::json;

constexpr int32_t kAllSpacesMask = 7;
constexpr int32_t kNotAttempted = 1000;
constexpr size_t kMaximumTagWindows = 512;
constexpr size_t kMaximumListRows = 8192;
constexpr size_t kPidBufferBytes = 16384;
constexpr const char* kDockPath = "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock";
constexpr const char* kMoveClassInit = "initWithWindows:spaceID:";
constexpr const char* kMoveClassPerform = "performWithWMBridgeDelegate";

// Which functions the load step resolved; filled once per process.
struct LoadState {
    bool image = false;
    bool connection = false;
    bool managed = false;
    bool memberships = false;
    bool spaceType = false;
    bool compat = false;
    bool setCompat = false;
    bool setWorkspace = false;
};

std::mutex loadMutex;
std::optional<LoadState> loadState;
std::optional<bool> windowFunction;

const LoadState& load() {
    std::lock_guard lock(loadMutex);
    if (loadState) return *loadState;
    LoadState state;
    state.image = WindowServer::openFramework(WindowServer::kFrameworkPath);
    if (state.image) {
        state.connection = WindowServer::resolves("SLSMainConnectionID");
        state.managed = WindowServer::resolves("SLSCopyManagedDisplaySpaces");
        state.memberships = WindowServer::resolves("SLSCopySpacesForWindows");
        state.spaceType = WindowServer::resolves("SLSSpaceGetType");
        state.compat = WindowServer::resolves("SLSSpaceGetCompatID");
        state.setCompat = WindowServer::resolves("SLSSpaceSetCompatID");
        state.setWorkspace = WindowServer::resolves("SLSSetWindowListWorkspace");
    }
    loadState = state;
    return *loadState;
}

bool resolvesWindowFunction() {
    std::lock_guard lock(loadMutex);
    if (!windowFunction) windowFunction = WindowServer::resolves("_AXUIElementGetWindow");
    return *windowFunction;
}

std::optional<std::vector<uint64_t>> spaceIds(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<uint64_t> ids;
    for (const auto& item : value) {
        if (item.is_boolean()) return std::nullopt;
        const auto id = platform::PropertyNumbers::uint64(item);
        if (!id) return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

int32_t spaceType(uint64_t space) {
    const LoadState& state = load();
    if (!state.connection || !state.spaceType) return -1;
    return WindowServer::spaceGetType(WindowServer::mainConnectionID(), space);
}

bool onlyInSource(uint32_t window, uint64_t source) {
    const auto spaces = VTNativeSpaceBridge::membership(window);
    return spaces && *spaces == std::vector<uint64_t>{source};
}

bool bridgedRoadOffered() {
    const auto methods = WindowServer::bridgedMoveClass();
    if (!methods) return false;
    const auto init = methods->find(kMoveClassInit);
    const auto perform = methods->find(kMoveClassPerform);
    return init != methods->end() && perform != methods->end() && init->second == "@32@0:8@16Q24" &&
           perform->second == "v16@0:8";
}

// The bridged road: the window server's own move operation, checked before it
// is made and again before it is performed.
VTMoveResult runBridgedMove(const std::function<bool()>& valid, const std::function<bool()>& precondition,
                            const std::function<std::unique_ptr<platform::BridgedMoveOperation>()>& factory,
                            const std::function<void(const platform::BridgedMoveOperation&)>& performer) {
    int64_t attempted = 0;
    int64_t moveError = kNotAttempted;
    bool performing = false;
    try {
        if (valid() && precondition()) {
            const auto operation = factory();
            if (operation && valid() && precondition()) {
                performing = true;
                performer(*operation);
                attempted = 1;
                moveError = 0;
            }
        }
    } catch (const platform::PlatformException&) {
        attempted = performing ? 1 : 0;
        moveError = kNotAttempted;
    }
    return {{"attempted", attempted}, {"clean", 1}, {"tagError", -1}, {"moveError", moveError}, {"bridgeVersion", 3}};
}

// The compatibility-tag road: the target carries the token for the duration
// of the move, which sends the window to the workspace of that number.
VTMoveResult runCompatibilityMove(int32_t token, const std::function<bool()>& valid, const std::function<int32_t()>& readTag,
                                  const std::function<int32_t(int32_t)>& setTag, const std::function<bool()>& stillInSource,
                                  const std::function<int32_t()>& moveWindow) {
    const int32_t initial = readTag();
    if (token < 1 || initial != 0 || !valid() || !stillInSource()) {
        return {{"attempted", 0},      {"clean", initial == 0 ? 1 : 0}, {"tagError", kNotAttempted},
                {"moveError", kNotAttempted}, {"tagObserved", initial},        {"cleanupObserved", initial},
                {"token", token},      {"bridgeVersion", 2}};
    }
    const int32_t tagError = setTag(token);
    const int32_t tagObserved = readTag();
    const auto cleanUp = [&] {
        if (readTag() == token) setTag(0);
    };
    int64_t attempted = 0;
    int64_t moveError = kNotAttempted;
    try {
        if (tagObserved == token && valid() && stillInSource()) {
            moveError = moveWindow();
            attempted = 1;
        }
    } catch (...) {
        // Whatever stopped the move, the tag of this move does not stay behind.
        cleanUp();
        throw;
    }
    cleanUp();
    const int32_t cleanupObserved = readTag();
    return {{"attempted", attempted},         {"clean", cleanupObserved == 0 ? 1 : 0},
            {"tagError", tagError},           {"moveError", moveError},
            {"tagObserved", tagObserved},     {"cleanupObserved", cleanupObserved},
            {"token", token},                 {"bridgeVersion", 2}};
}

// A non-Boolean number with an integral value of at least 1 and at most `maximum`.
std::optional<uint64_t> positiveIntegral(const json& dictionary, const char* key, uint64_t maximum) {
    const auto value = platform::PropertyNumbers::field(dictionary, key, platform::PropertyNumbers::uint64);
    if (!value || *value < 1 || *value > maximum) return std::nullopt;
    return value;
}

struct TagOwner {
    std::optional<int64_t> pid;
    std::optional<int64_t> layer;
};

// Owner pid and layer of every window of the full window list.
std::optional<std::map<uint32_t, TagOwner>> tagOwners() {
    const auto rows = WindowServer::copyWindowInfo(WindowServer::kListAll, 0);
    if (!rows || !rows->is_array() || rows->size() > kMaximumListRows) return std::nullopt;
    std::map<uint32_t, TagOwner> owners;
    for (const auto& row : *rows) {
        if (!row.is_object()) return std::nullopt;
        const auto number = positiveIntegral(row, "kCGWindowNumber", UINT32_MAX);
        if (!number) return std::nullopt;
        TagOwner owner;
        owner.pid = row.contains("kCGWindowOwnerPID") ? platform::PropertyNumbers::int64(row["kCGWindowOwnerPID"]) : 0;
        owner.layer = row.contains("kCGWindowLayer") ? platform::PropertyNumbers::int64(row["kCGWindowLayer"]) : -1;
        if (!owners.emplace(static_cast<uint32_t>(*number), owner).second) return std::nullopt;
    }
    return owners;
}

bool tagOwnerMatches(const std::map<uint32_t, TagOwner>& owners, const VTWindowTag& identity) {
    const auto found = owners.find(identity.windowID);
    return found != owners.end() && found->second.pid && found->second.layer && *found->second.pid == identity.pid &&
           *found->second.layer == 0;
}

// One read of the tag words of `windows`, exactly those windows and each once.
std::optional<std::map<uint32_t, uint64_t>> readTagPass(int32_t connection, const std::vector<uint32_t>& windows) {
    for (const char* name : {"SLSWindowQueryWindows", "SLSWindowQueryResultCopyWindows", "SLSWindowIteratorGetCount",
                             "SLSWindowIteratorAdvance", "SLSWindowIteratorGetWindowID", "SLSWindowIteratorGetTags"}) {
        if (!WindowServer::resolves(name)) return std::nullopt;
    }
    const auto query = WindowServer::windowQueryWindows(connection, windows);
    if (!query) return std::nullopt;
    auto iterator = WindowServer::windowQueryResultCopyWindows(*query);
    if (!iterator || iterator->count() != static_cast<int32_t>(windows.size())) return std::nullopt;
    const std::set<uint32_t> requested(windows.begin(), windows.end());
    std::map<uint32_t, uint64_t> tags;
    for (size_t index = 0; index < windows.size(); ++index) {
        if (!iterator->advance()) return std::nullopt;
        const uint32_t window = iterator->windowID();
        if (!requested.count(window) || !tags.emplace(window, iterator->tags()).second) return std::nullopt;
    }
    if (iterator->advance()) return std::nullopt;
    if (tags.size() != windows.size()) return std::nullopt;
    return tags;
}

// The requested identities, each checked against its live process.
std::optional<std::vector<VTWindowTag>> tagIdentities(const json& identities) {
    if (!identities.is_array() || identities.empty() || identities.size() > kMaximumTagWindows) return std::nullopt;
    std::vector<VTWindowTag> parsed;
    std::set<uint32_t> numbers;
    for (const auto& identity : identities) {
        if (!identity.is_object()) return std::nullopt;
        const auto window = positiveIntegral(identity, "windowID", UINT32_MAX);
        const auto pid = positiveIntegral(identity, "pid", INT32_MAX);
        const auto epoch = positiveIntegral(identity, "epoch", UINT64_MAX);
        if (!window || !pid || !epoch) return std::nullopt;
        const VTWindowTag tag{static_cast<uint32_t>(*window), static_cast<int32_t>(*pid), *epoch, 0, 0};
        if (VTNativeSpaceBridge::processEpoch(tag.pid) != tag.epoch || !numbers.insert(tag.windowID).second) {
            return std::nullopt;
        }
        parsed.push_back(tag);
    }
    return parsed;
}

bool sameUsers(const platform::ProcessInfo& info, uint32_t user) { return info.effectiveUid == user && info.realUid == user; }

// Every recheck of a Dock process; nothing when one fails.
std::optional<VTDockIdentity> checkedDock(int32_t pid, const std::string& path) {
    const auto& table = platform::ProcessTable::current();
    const uint32_t user = ::getuid();
    const uint64_t epoch = VTNativeSpaceBridge::processEpoch(pid);
    if (epoch == 0) return std::nullopt;
    const auto first = table.info(pid);
    if (!first || !sameUsers(*first, user)) return std::nullopt;
    const auto again = table.info(pid);
    if (!again || again->executablePath != path) return std::nullopt;
    if (VTNativeSpaceBridge::processEpoch(pid) != epoch) return std::nullopt;
    const auto last = table.info(pid);
    if (!last || !sameUsers(*last, user)) return std::nullopt;
    return VTDockIdentity{pid, epoch};
}

// The process's start time in microseconds under the table's checks; 0 when
// the entry is missing, not live or inconsistent.
uint64_t epochRead(int32_t pid) {
    const auto info = platform::ProcessTable::current().info(pid);
    if (!info || info->pid != pid) return 0;
    using platform::ProcessStatus;
    if (info->status != ProcessStatus::running && info->status != ProcessStatus::sleeping &&
        info->status != ProcessStatus::stopped) {
        return 0;
    }
    // The birth is seconds * 1,000,000 + microseconds; a birth within the first second has no seconds.
    if (info->birth / 1'000'000 == 0) return 0;
    return info->birth;
}

}  // namespace

bool VTNativeSpaceBridge::available() {
    const LoadState& state = load();
    return state.connection && state.managed && state.memberships && state.spaceType && state.compat && state.setCompat &&
           state.setWorkspace;
}

std::optional<json> VTNativeSpaceBridge::managed() {
    const LoadState& state = load();
    if (!state.connection || !state.managed) return std::nullopt;
    return WindowServer::copyManagedDisplaySpaces(WindowServer::mainConnectionID());
}

std::optional<std::vector<uint64_t>> VTNativeSpaceBridge::membership(uint32_t window) {
    const LoadState& state = load();
    if (!state.connection || !state.memberships) return std::nullopt;
    const auto answer = WindowServer::copySpacesForWindows(WindowServer::mainConnectionID(), kAllSpacesMask, {window});
    if (!answer) return std::nullopt;
    return spaceIds(*answer);
}

std::optional<int32_t> VTNativeSpaceBridge::compatibility(uint64_t space) {
    const LoadState& state = load();
    if (!state.connection || !state.compat) return std::nullopt;
    return WindowServer::spaceGetCompatID(WindowServer::mainConnectionID(), space);
}

bool VTNativeSpaceBridge::clearCompatibility(uint64_t space, int32_t token) {
    if (token < 1 || !available()) return false;
    const int32_t connection = WindowServer::mainConnectionID();
    if (WindowServer::spaceGetType(connection, space) != 0) return false;
    const int32_t tag = WindowServer::spaceGetCompatID(connection, space);
    if (tag == 0) return true;
    if (tag != token) return false;
    WindowServer::spaceSetCompatID(connection, space, 0);
    return WindowServer::spaceGetCompatID(connection, space) == 0;
}

uint64_t VTNativeSpaceBridge::currentSpace(uint32_t display) {
    const LoadState& state = load();
    if (!state.image || !state.connection || !WindowServer::resolves("SLSManagedDisplayGetCurrentSpace")) return 0;
    const auto uuid = platform::DisplayServices::uuid(display);
    if (!uuid) return 0;
    return WindowServer::managedDisplayGetCurrentSpace(WindowServer::mainConnectionID(), *uuid);
}

uint32_t VTNativeSpaceBridge::windowIdentifier(const platform::AXUIElement& element) {
    if (!resolvesWindowFunction()) return 0;
    uint32_t window = 0;
    if (WindowServer::axUIElementGetWindow(element, window) != platform::AXError::success) return 0;
    return window;
}

VTMoveResult VTNativeSpaceBridge::move(uint32_t window, uint64_t from, uint64_t to, int32_t token,
                                       const std::function<bool()>& valid) {
    const VTMoveResult refused{{"attempted", 0}, {"clean", 1}};
    if (!available() || from == to || token < 1 || !valid()) return refused;
    const int32_t connection = WindowServer::mainConnectionID();
    const auto targetTag = [&] { return WindowServer::spaceGetCompatID(connection, to); };
    const auto precondition = [&] {
        return spaceType(from) == 0 && spaceType(to) == 0 && targetTag() == 0 && onlyInSource(window, from);
    };
    if (!precondition()) return refused;
    if (bridgedRoadOffered()) {
        return runBridgedMove(
            valid, precondition, [&] { return WindowServer::newBridgedMoveOperation({window}, to); },
            [](const platform::BridgedMoveOperation& operation) { operation.perform(); });
    }
    return runCompatibilityMove(
        token, valid, targetTag, [&](int32_t value) { return WindowServer::spaceSetCompatID(connection, to, value); },
        [&] { return onlyInSource(window, from); },
        [&] { return WindowServer::setWindowListWorkspace(connection, {window}, token); });
}

std::optional<std::vector<VTWindowTag>> VTNativeSpaceBridge::stableWindowTags(const json& identities) {
    const LoadState& state = load();
    if (!state.image || !state.connection) return std::nullopt;
    auto tags = tagIdentities(identities);
    if (!tags) return std::nullopt;
    const auto ownersBefore = tagOwners();
    if (!ownersBefore) return std::nullopt;
    std::vector<uint32_t> windows;
    for (const auto& tag : *tags) {
        if (!tagOwnerMatches(*ownersBefore, tag)) return std::nullopt;
        windows.push_back(tag.windowID);
    }
    const int32_t connection = WindowServer::mainConnectionID();
    const auto first = readTagPass(connection, windows);
    const auto second = readTagPass(connection, windows);
    if (!first || !second || *first != *second) return std::nullopt;
    const auto ownersAfter = tagOwners();
    if (!ownersAfter) return std::nullopt;
    for (auto& tag : *tags) {
        if (!tagOwnerMatches(*ownersAfter, tag) || processEpoch(tag.pid) != tag.epoch) return std::nullopt;
        tag.first = first->at(tag.windowID);
        tag.second = second->at(tag.windowID);
    }
    return tags;
}

std::optional<std::vector<VTDockIdentity>> VTNativeSpaceBridge::dockIdentities() {
    const auto& table = platform::ProcessTable::current();
    const auto pids = table.pidsOfUser(::getuid());
    // The pid buffer holds 16,384 bytes; a full buffer may have cut the list short.
    if (pids.empty() || pids.size() * sizeof(int32_t) >= kPidBufferBytes) return std::nullopt;
    std::vector<VTDockIdentity> docks;
    for (int32_t pid : pids) {
        if (pid < 1) continue;
        const auto info = table.info(pid);
        if (!info || info->executablePath != kDockPath) continue;
        const auto dock = checkedDock(pid, info->executablePath);
        if (!dock) return std::nullopt;
        docks.push_back(*dock);
        if (docks.size() > 1) return std::nullopt;
    }
    return docks;
}

uint64_t VTNativeSpaceBridge::processEpoch(int32_t pid) {
    if (pid < 1) return 0;
    const uint64_t first = epochRead(pid);
    if (first == 0) return 0;
    return epochRead(pid) == first ? first : 0;
}

void VTNativeSpaceBridge::reloadForTesting() {
    std::lock_guard lock(loadMutex);
    loadState.reset();
    windowFunction.reset();
}

}  // namespace vantoro
