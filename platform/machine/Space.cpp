#include "platform/machine/Space.h"

#include "platform/machine/JsonEnum.h"

namespace vantoro::sim {
namespace {
constexpr EnumNames<SpaceType, 2> kNames{{{SpaceType::ordinary, "ordinary"}, {SpaceType::fullscreen, "fullscreen"}}};
}

void to_json(nlohmann::json& json, SpaceType type) { json = enumName(type, kNames); }

void from_json(const nlohmann::json& json, SpaceType& type) { type = enumFromName(json, kNames, "Space type"); }

}  // namespace vantoro::sim
