#include "native/SpacesRuntime/adapter/LocalRecoveryOwnerProof.h"

#include "platform/mac/WindowInfo.h"

namespace vantoro::LocalRecoveryOwnerProof {
namespace {

constexpr size_t kMaximumRows = 8192;

}  // namespace

bool matches(const Window& window, const nlohmann::json& rows, std::optional<uint64_t> epochBefore,
             std::optional<uint64_t> epochAfter) {
    if (window.id == 0 || window.pid <= 0 || window.processEpoch == 0) return false;
    if (!rows.is_array() || rows.size() > kMaximumRows) return false;
    if (epochBefore != window.processEpoch || epochAfter != window.processEpoch) return false;
    const nlohmann::json* listed = nullptr;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) != window.id) continue;
        if (listed) return false;
        listed = &row;
    }
    return listed && platform::WindowInfo::ownerPid(*listed) == window.pid && platform::WindowInfo::layer(*listed) == 0;
}

}  // namespace vantoro::LocalRecoveryOwnerProof
