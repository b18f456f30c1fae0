#include "native/App/activelayout/CanvasWindowList.h"

#include <algorithm>

#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::CanvasWindowList {

std::optional<nlohmann::json> read(uint32_t options) {
    auto rows = platform::WindowServer::copyWindowInfo(options, 0);
    if (!rows || !rows->is_array() || rows->size() > kMaximumEntries) return std::nullopt;
    if (!std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); })) {
        return std::nullopt;
    }
    return rows;
}

nlohmann::json onScreenEntriesOf(const nlohmann::json& rows, int32_t pid) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& row : rows) {
        if (platform::WindowInfo::ownerPid(row) == pid && platform::WindowInfo::isOnscreen(row) == true) entries.push_back(row);
    }
    return entries;
}

}  // namespace vantoro::CanvasWindowList
