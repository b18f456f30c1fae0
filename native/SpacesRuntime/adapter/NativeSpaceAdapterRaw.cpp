#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "native/SpacesRuntime/adapter/AdapterReadValues.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenCleanupDiagnostic.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/RawBoundWindowReadback.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"
#include "platform/types/PropertyNumbers.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using nlohmann::json;
using Case = NativeSpaceFailure::Case;
using AdapterReadValues::fail;
using AdapterReadValues::kMaximumDisplays;
using AdapterReadValues::kMaximumListRows;
using AdapterReadValues::kMaximumWindowSpaces;

constexpr size_t kMaximumSpaces = 128;
constexpr size_t kMaximumWindows = 512;
constexpr double kObservationSeconds = 3.0;

double uptime() { return platform::Clock::current().uptimeSeconds(); }

// Upper-cased UUID text of every online display that has one, to its id.
std::map<std::string, uint32_t> onlineDisplaysByUUID() {
    const auto count = platform::DisplayServices::onlineDisplayList(0);
    if (count.error != platform::DisplayError::success || count.count > kMaximumDisplays) fail(Case::unsupported);
    const auto list = platform::DisplayServices::onlineDisplayList(count.count);
    if (list.error != platform::DisplayError::success) fail(Case::unsupported);
    std::map<std::string, uint32_t> displays;
    for (uint32_t display : list.ids) {
        auto uuid = platform::DisplayServices::uuid(display);
        if (!uuid) continue;
        std::transform(uuid->begin(), uuid->end(), uuid->begin(), [](unsigned char c) { return std::toupper(c); });
        displays[*uuid] = display;
    }
    return displays;
}

Space spaceFrom(const json& entry, uint32_t display) {
    if (!entry.is_object()) fail(Case::unsupported);
    const json* id = entry.contains("ManagedSpaceID") ? &entry["ManagedSpaceID"] : entry.contains("id64") ? &entry["id64"] : nullptr;
    const auto number = id ? platform::PropertyNumbers::uint64(*id) : std::nullopt;
    const auto type = platform::PropertyNumbers::field(entry, "type", platform::PropertyNumbers::int64);
    if (!number || !type || *number == 0) fail(Case::unsupported);
    return Space{*number, display, *type == 0};
}

// The number of every row of the list; each row has one and none repeats.
std::set<uint32_t> everyWindowNumber(const json& rows) {
    std::set<uint32_t> numbers;
    for (const auto& row : rows) {
        const auto number = platform::WindowInfo::number(row);
        if (!number || !numbers.insert(*number).second) fail(Case::unsupported);
    }
    return numbers;
}

// A per-pass cache of one answer per owner pid.
template <typename Value>
Value cachedFor(std::map<int32_t, Value>& cache, int32_t pid, const std::function<Value()>& read) {
    const auto found = cache.find(pid);
    if (found != cache.end()) return found->second;
    return cache.emplace(pid, read()).first->second;
}

}  // namespace

std::vector<Space> NativeSpaceAdapter::rawSpaces() const {
    const auto managed = VTNativeSpaceBridge::managed();
    if (!managed || !managed->is_array() || managed->size() > kMaximumDisplays) fail(Case::unsupported);
    const auto displays = onlineDisplaysByUUID();
    std::vector<Space> spaces;
    for (const auto& entry : *managed) {
        if (!entry.is_object()) fail(Case::unsupported);
        const auto identifier = entry.find("Display Identifier");
        if (identifier == entry.end() || !identifier->is_string()) fail(Case::unsupported);
        auto uuid = identifier->get<std::string>();
        std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) { return std::toupper(c); });
        const auto display = displays.find(uuid);
        if (display == displays.end()) fail(Case::unsupported);
        const auto list = entry.find("Spaces");
        if (list == entry.end() || !list->is_array()) fail(Case::unsupported);
        for (const auto& space : *list) spaces.push_back(spaceFrom(space, display->second));
    }
    std::set<uint64_t> ids;
    for (const auto& space : spaces) ids.insert(space.id);
    if (spaces.empty() || spaces.size() > kMaximumSpaces || ids.size() != spaces.size()) fail(Case::unsupported);
    return spaces;
}

RawSpaceObservation NativeSpaceAdapter::rawPass(double deadline, const std::set<Window>& retaining) const {
    const auto spaces = rawSpaces();
    std::set<uint64_t> spaceIds;
    for (const auto& space : spaces) spaceIds.insert(space.id);
    std::set<uint32_t> retainingIDs;
    for (const auto& window : retaining) {
        if (!retainingIDs.insert(window.id).second) fail(Case::identityChanged);
    }
    const json rows = windowList(platform::WindowServer::kListAll);
    if (rows.size() > kMaximumListRows) fail(Case::unsupported);
    const int32_t ownPid = ::getpid();
    std::map<int32_t, bool> regular;
    std::map<int32_t, uint64_t> epochs;
    std::vector<RawSpaceWindow> windows;
    for (const auto& row : rows) {
        const auto layer = platform::WindowInfo::layer(row);
        if (!layer || *layer != 0) continue;
        if (uptime() >= deadline) fail(Case::censusTimedOut);
        const auto pid = platform::WindowInfo::ownerPid(row);
        const auto number = platform::WindowInfo::number(row);
        const auto frame = platform::WindowInfo::bounds(row);
        if (!pid || *pid == ownPid || !number || !frame) continue;
        const Rect bounds{frame->x, frame->y, frame->width, frame->height};
        if (!RawBoundWindowReadback::include(*number, bounds, retainingIDs)) continue;
        const bool isRegular = cachedFor<bool>(regular, *pid, [&] {
            const auto app = platform::RunningApplication::withPid(*pid);
            return app && app->activationPolicy == platform::ActivationPolicy::regular;
        });
        if (!isRegular) continue;
        const uint64_t epoch = cachedFor<uint64_t>(epochs, *pid, [&] { return VTNativeSpaceBridge::processEpoch(*pid); });
        if (epoch == 0) fail(Case::identityChanged);
        const auto membership = VTNativeSpaceBridge::membership(*number);
        if (!membership || membership->size() > kMaximumWindowSpaces ||
            !std::all_of(membership->begin(), membership->end(), [&](uint64_t id) { return spaceIds.count(id) != 0; })) {
            fail(Case::identityChanged);
        }
        const Window window{*number, *pid, epoch};
        RawBoundWindowReadback::admit(window, bounds, retaining);
        windows.push_back(RawSpaceWindow{window, std::set<uint64_t>(membership->begin(), membership->end())});
        if (windows.size() > kMaximumWindows) fail(Case::capacity);
    }
    for (const auto& window : retaining) {
        const bool admitted = std::any_of(windows.begin(), windows.end(), [&](const RawSpaceWindow& raw) { return raw.window == window; });
        if (!admitted) fail(Case::identityChanged);
    }
    const auto numbers = everyWindowNumber(rows);
    return RawSpaceObservation::make(spaces, std::move(windows), numbers, numbers, false);
}

RawSpaceObservation NativeSpaceAdapter::rawObservation(const std::set<Window>& retaining) const {
    const double deadline = uptime() + kObservationSeconds;
    const auto first = rawPass(deadline, retaining);
    const auto second = rawPass(deadline, retaining);
    if (uptime() >= deadline) fail(Case::censusTimedOut);
    return RawSpaceObservation::stable(first, second);
}

Snapshot NativeSpaceAdapter::rawReadback(const RawSpaceObservation& frozen) const {
    return rawObservation({}).snapshot(frozen);
}

RawSpaceObservation NativeSpaceAdapter::fullscreenCleanupRawObservation(const std::set<Window>& retaining) const {
    const auto step = [](const char* stage, const auto& run) {
        try {
            return run();
        } catch (const std::exception& error) {
            throw NativeFullscreenCleanupDiagnostic::wrapping(stage, error);
        }
    };
    const double deadline = uptime() + kObservationSeconds;
    const auto first = step("return-census-first-pass", [&] { return rawPass(deadline, retaining); });
    const auto second = step("return-census-second-pass", [&] { return rawPass(deadline, retaining); });
    if (uptime() >= deadline) {
        throw NativeFullscreenCleanupDiagnostic::wrapping("return-census-deadline", NativeSpaceFailure(Case::censusTimedOut));
    }
    return step("return-census-stability", [&] { return RawSpaceObservation::stable(first, second); });
}

}  // namespace vantoro
