#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// One type an item on the machine's pasteboard lists, with its bytes in
// standard base64. Without data the item promised the type and its owner
// cannot provide it, so a read of that type gets nothing.
struct PasteboardEntry {
    std::string type;
    std::optional<std::string> data;

    bool operator==(const PasteboardEntry&) const = default;
};

inline void to_json(nlohmann::json& json, const PasteboardEntry& entry) {
    json = {{"type", entry.type}, {"data", entry.data ? nlohmann::json(*entry.data) : nlohmann::json(nullptr)}};
}
inline void from_json(const nlohmann::json& json, PasteboardEntry& entry) {
    entry.type = json.at("type").get<std::string>();
    const auto data = json.find("data");
    entry.data = data == json.end() || data->is_null() ? std::nullopt : std::optional(data->get<std::string>());
}

}  // namespace vantoro::sim
