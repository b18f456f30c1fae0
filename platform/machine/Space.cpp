#include "platform/machine/Space.h"

#include "platform/machine/JsonEnum.h"

namespace vantoro::sim {
namespace {
constexpr EnumNames<SpaceType, 2> kSpaceTypeNames{{{SpaceType::ordinary, "ordinary"}, {SpaceType::fullscreen, "fullscreen"}}};
}

void to_json(nlohmann::json& json, SpaceType type) { json = enumName(type, kSpaceTypeNames); }

void from_json(const nlohmann::json& json, SpaceType& type) { type = enumFromName(json, kSpaceTypeNames, "Space type"); }

}  // namespace vantoro::sim
