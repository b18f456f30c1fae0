#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

platform::JsonFields::OrderedJson Window::toJson() const { return platform::JsonRecord::write(*this); }

Window Window::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Window>(json); }

platform::JsonFields::OrderedJson Window::listJson(const std::vector<Window>& windows) {
    platform::JsonFields::OrderedJson out = platform::JsonFields::OrderedJson::array();
    for (const auto& window : windows) out.push_back(window.toJson());
    return out;
}

std::vector<Window> Window::listFromJson(const platform::JsonFields::Json& json) {
    std::vector<Window> out;
    for (const auto& element : platform::JsonFields::array(json, "A window list")) out.push_back(fromJson(element));
    return out;
}

}  // namespace vantoro

size_t std::hash<vantoro::Window>::operator()(const vantoro::Window& window) const noexcept {
    size_t seed = std::hash<uint32_t>()(window.id);
    seed ^= std::hash<int32_t>()(window.pid) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= std::hash<uint64_t>()(window.processEpoch) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
