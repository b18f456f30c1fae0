#include "native/bridge/VTNormalDisplayOriginalProof.h"

#include <array>
#include <cmath>
#include <string>

namespace vantoro {
namespace {

constexpr std::array<const char*, 7> kSummaryKeys{"modeID", "width", "height", "pixelWidth", "pixelHeight", "x", "y"};

std::optional<double> finiteNumber(const nlohmann::json& summary, const char* key) {
    const auto found = summary.find(key);
    if (found == summary.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

bool isSummary(const std::optional<nlohmann::json>& summary) {
    return summary && summary->is_object() && summary->size() == kSummaryKeys.size();
}

}  // namespace

bool VTNormalDisplayOriginalProof(const std::optional<nlohmann::json>& current,
                                  const std::optional<nlohmann::json>& original, bool online, bool inMirrorSet) {
    if (!online || inMirrorSet || !isSummary(current) || !isSummary(original)) return false;
    for (const char* key : kSummaryKeys) {
        const auto now = finiteNumber(*current, key);
        const auto before = finiteNumber(*original, key);
        if (!now || !before || *now != *before) return false;
        const bool isOrigin = std::string(key) == "x" || std::string(key) == "y";
        if (!isOrigin && *now <= 0) return false;
    }
    return true;
}

}  // namespace vantoro
