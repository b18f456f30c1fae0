#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// An ordinary desktop, or the Space of one app's fullscreen window.
enum class SpaceType { ordinary, fullscreen };

void to_json(nlohmann::json& json, SpaceType type);
void from_json(const nlohmann::json& json, SpaceType& type);

struct Space {
    uint64_t id = 0;
    SpaceType type = SpaceType::ordinary;
    // The compatibility id tagged on the Space; 0 when untagged.
    int32_t compatID = 0;

    bool operator==(const Space&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Space, id, type, compatID)

}  // namespace vantoro::sim
