// The same-process window census and the selections made from it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "native/App/diagnostics/CompositionValidation.h"
#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::NativeFullscreenCompositionProbe {
namespace {

using nlohmann::json;
using RoleMap = std::map<uint32_t, std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>>;

constexpr double kCensusSeconds = 2.0;
constexpr double kMessagingSeconds = 0.15;
constexpr size_t kMaxListEntries = 8192;
constexpr size_t kMaxAXWindows = 128;
constexpr int32_t kAccessibilityUnavailable = -1;
constexpr double kLargestWindowNumber = 4'294'967'295.0;

void requireBefore(double deadline) {
    if (uptime() >= deadline) fail();
}

void requireCaptureDisplays(uint32_t physical, uint32_t virtualDisplay) {
    const auto list = platform::DisplayServices::onlineDisplayList(3);
    if (list.error != platform::DisplayError::success || list.count != 2 || list.ids.size() != 2) fail();
    if (std::set<uint32_t>(list.ids.begin(), list.ids.end()) != std::set<uint32_t>{physical, virtualDisplay}) fail();
}

// A window list as a list of dictionaries of at most 8,192 entries.
json windowList(uint32_t option, bool emptyAllowed) {
    const auto rows = platform::WindowServer::copyWindowInfo(option, 0);
    if (!rows || !rows->is_array() || rows->size() > kMaxListEntries || (!emptyAllowed && rows->empty())) fail();
    for (const auto& row : *rows) {
        if (!row.is_object()) fail();
    }
    return *rows;
}

// A number that is not a Boolean and is exactly a window number above 0.
std::optional<uint32_t> strictWindowNumber(const json& row) {
    const auto found = row.find("kCGWindowNumber");
    if (found == row.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!(value > 0) || value > kLargestWindowNumber) return std::nullopt;
    const auto number = static_cast<uint32_t>(value);
    return static_cast<double>(number) == value ? std::optional(number) : std::nullopt;
}

void requireStrictNumbers(const json& all) {
    std::set<uint32_t> seen;
    for (const auto& row : all) {
        const auto number = strictWindowNumber(row);
        if (!number || !seen.insert(*number).second) fail();
    }
}

std::set<uint32_t> onScreenSet(const json& onScreen) {
    std::set<uint32_t> numbers;
    for (const auto& row : onScreen) {
        const auto found = row.find("kCGWindowNumber");
        if (found != row.end() && found->is_number()) numbers.insert(found->get<uint32_t>());
    }
    return numbers;
}

std::optional<std::string> textAttribute(const platform::AXUIElement& element, const char* attribute) {
    const auto answer = platform::Accessibility::copyAttributeValue(element, attribute);
    const auto* text = std::get_if<std::string>(&answer.value);
    if (answer.status != platform::AXError::success || !text) return std::nullopt;
    return *text;
}

// The source app's accessibility windows by window number, and the status
// of reading its window list.
std::pair<RoleMap, int32_t> accessibilityMap(int32_t pid, double deadline) {
    RoleMap map;
    if (!platform::Accessibility::isProcessTrusted() || !platform::WindowServer::resolves("_AXUIElementGetWindow")) {
        return {map, kAccessibilityUnavailable};
    }
    const auto application = platform::Accessibility::createApplication(pid);
    platform::Accessibility::setMessagingTimeout(application, kMessagingSeconds);
    const auto answer = platform::Accessibility::copyAttributeValue(application, "AXWindows");
    const auto* elements = std::get_if<std::vector<platform::AXUIElement>>(&answer.value);
    if (answer.status != platform::AXError::success || !elements || elements->size() > kMaxAXWindows) {
        return {map, answer.status};
    }
    for (const auto& element : *elements) {
        requireBefore(deadline);
        uint32_t number = 0;
        if (platform::WindowServer::axUIElementGetWindow(element, number) != platform::AXError::success || number == 0) continue;
        platform::Accessibility::setMessagingTimeout(element, kMessagingSeconds);
        map[number].emplace_back(textAttribute(element, "AXRole"), textAttribute(element, "AXSubrole"));
    }
    return {map, answer.status};
}

std::optional<double> numberAt(const json& row, const char* key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_number() || found->is_boolean()) return std::nullopt;
    return found->get<double>();
}

bool ownedBy(const json& row, int32_t pid) {
    const auto owner = numberAt(row, "kCGWindowOwnerPID");
    return owner && std::trunc(*owner) == static_cast<double>(pid);
}

Rect strictBounds(const json& row) {
    const auto found = row.find("kCGWindowBounds");
    if (found == row.end() || !found->is_object()) fail();
    const auto x = numberAt(*found, "X"), y = numberAt(*found, "Y");
    const auto width = numberAt(*found, "Width"), height = numberAt(*found, "Height");
    if (!x || !y || !width || !height) fail();
    const Rect frame{*x, *y, *width, *height};
    for (const double value : {frame.x, frame.y, frame.width, frame.height}) {
        if (!std::isfinite(value)) fail();
    }
    if (frame.width < 0 || frame.height < 0) fail();
    return frame;
}

Row sourceRow(const json& entry, int64_t index, int32_t pid, const std::set<uint32_t>& onScreen, const RoleMap& roles,
              int32_t status) {
    const auto number = numberAt(entry, "kCGWindowNumber");
    const auto layer = numberAt(entry, "kCGWindowLayer");
    const auto alpha = numberAt(entry, "kCGWindowAlpha");
    const auto storeType = numberAt(entry, "kCGWindowStoreType");
    if (!number || !layer || !alpha || !storeType) fail();
    Row row;
    row.id = static_cast<uint32_t>(*number);
    row.pid = pid;
    row.layer = static_cast<int64_t>(*layer);
    row.alpha = *alpha;
    row.storeType = static_cast<int64_t>(*storeType);
    row.onscreen = onScreen.contains(row.id);
    row.frame = strictBounds(entry);
    row.cgAllListIndex = index;
    row.axWindowsStatus = status;
    if (const auto found = roles.find(row.id); found != roles.end()) {
        row.axMatchCount = static_cast<int64_t>(found->second.size());
        row.axRole = found->second.front().first;
        row.axSubrole = found->second.front().second;
    }
    return row;
}

Display describedDisplay(uint32_t id) {
    const auto mode = platform::DisplayServices::currentMode(id);
    if (!mode) fail();
    const auto bounds = platform::DisplayServices::bounds(id).value_or(platform::DisplayRect{});
    return {id,
            platform::DisplayServices::mirrorsDisplay(id),
            Rect{bounds.x, bounds.y, bounds.width, bounds.height},
            mode->pointWidth,
            mode->pointHeight,
            mode->pixelWidth,
            mode->pixelHeight,
            mode->modeID};
}

bool visibleOver(const Row& row, const Rect& viewport) {
    const platform::Rect frame{row.frame.x, row.frame.y, row.frame.width, row.frame.height};
    return row.onscreen && row.alpha > 0 && frame.intersects({viewport.x, viewport.y, viewport.width, viewport.height});
}

}  // namespace

Snapshot snapshot(uint32_t physical, uint32_t virtualDisplay, const Validate& validate) {
    const double deadline = uptime() + kCensusSeconds;
    Snapshot census;
    std::tie(census.frame, census.viewport) = validate();
    requireBefore(deadline);
    requireCaptureDisplays(physical, virtualDisplay);
    const json all = windowList(platform::WindowServer::kListAll, false);
    const json onScreen = windowList(platform::WindowServer::kListOnScreenOnly, true);
    requireStrictNumbers(all);
    const auto visible = onScreenSet(onScreen);
    const int32_t pid = pinnedSource().pid;
    const auto [roles, status] = accessibilityMap(pid, deadline);
    for (size_t index = 0; index < all.size(); ++index) {
        if (!ownedBy(all[index], pid)) continue;
        census.samePIDWindows.push_back(sourceRow(all[index], static_cast<int64_t>(index), pid, visible, roles, status));
    }
    for (const uint32_t id : {std::min(physical, virtualDisplay), std::max(physical, virtualDisplay)}) {
        census.displays.push_back(describedDisplay(id));
    }
    requireBefore(deadline);
    return census;
}

Row overlay(const std::vector<Row>& rows, const Rect& viewport) {
    const auto& pins = pinnedSource();
    std::vector<Row> candidates;
    for (const auto& row : rows) {
        if (row.id != pins.window && row.pid == pins.pid && row.layer == 0 && visibleOver(row, viewport) &&
            row.axWindowsStatus == 0 && row.axMatchCount == 1 && row.axRole == "AXWindow" && row.axSubrole == "AXUnknown") {
            candidates.push_back(row);
        }
    }
    if (candidates.size() == 1) return candidates.front();
    throw Failure("auxiliary-selection", "Expected exactly one exact AXWindow/AXUnknown overlapping surface; found " +
                                             std::to_string(candidates.size()) +
                                             ". Dialogs and unmatched windows were not excluded.");
}

std::vector<Row> retainedOverlapping(const std::vector<Row>& rows, const Row& auxiliary, const Rect& viewport) {
    const auto& pins = pinnedSource();
    std::vector<Row> retained;
    for (const auto& row : rows) {
        if (row.pid == pins.pid && row.id != pins.window && row.id != auxiliary.id && visibleOver(row, viewport)) {
            retained.push_back(row);
        }
    }
    return retained;
}

std::vector<Row> retainedDialogs(const std::vector<Row>& retained) {
    std::vector<Row> dialogs;
    std::copy_if(retained.begin(), retained.end(), std::back_inserter(dialogs),
                 [](const Row& row) { return row.axRole == "AXWindow" && row.axSubrole == "AXDialog"; });
    return dialogs;
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
