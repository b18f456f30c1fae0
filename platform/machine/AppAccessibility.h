#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <map>

#include <nlohmann/json.hpp>

#include "platform/machine/InterfaceElement.h"
#include "platform/machine/JsonEnum.h"

namespace vantoro::sim {

// One attribute of one accessibility element answered otherwise than the
// machine's model says: the status the read reports and, when it is 0, the
// value (null: no value).
struct AXAttributeAnswer {
    // The window's element; 0 is the application element (or a node's).
    uint32_t window = 0;
    std::string attribute;
    int32_t status = 0;
    nlohmann::json value;
    // A named element of the app's interface ("mc.spaces.add/1"); empty for
    // the window or application element.
    std::string node;

    bool operator==(const AXAttributeAnswer&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AXAttributeAnswer, window, attribute, status, value, node)

// What an app does with a write of its window's "AXFullScreen": follows it
// (the window goes into or out of native full screen), answers success and
// does nothing, or refuses it (cannotComplete).
enum class FullScreenWrites { follow, ignore, refuse };

inline constexpr EnumNames<FullScreenWrites, 3> kFullScreenWritesNames{
    {{FullScreenWrites::follow, "follow"}, {FullScreenWrites::ignore, "ignore"}, {FullScreenWrites::refuse, "refuse"}}};

inline void to_json(nlohmann::json& json, FullScreenWrites value) { json = enumName(value, kFullScreenWritesNames); }
inline void from_json(const nlohmann::json& json, FullScreenWrites& value) {
    value = enumFromName(json, kFullScreenWritesNames, "full-screen write behaviour");
}

// How one app answers accessibility messages beyond what its windows say:
// how long it takes to answer one (an app that takes as long as the caller's
// messaging time-out or longer does not answer in time), the windows its
// "AXWindows" leaves out, and attributes answered otherwise.
struct AppAccessibility {
    int32_t pid = 0;
    double responseSeconds = 0;
    std::set<uint32_t> unlisted;
    std::vector<AXAttributeAnswer> answers;
    // The elements of its windows, the one that has its keyboard focus (a
    // node, empty for none), and the Boolean attributes its application
    // element accepts with their values ("AXManualAccessibility": an app not
    // listing one answers attributeUnsupported to it).
    std::vector<InterfaceElement> elements;
    std::string focused;
    std::map<std::string, bool> appAttributes;
    // Its windows' "AXFullScreen" writes; a followed one completes over the
    // window server's timed animation, or with `fullScreenReads` above 0 at
    // that many reads of the window's "AXFullScreen" (one step each).
    FullScreenWrites fullScreenWrites = FullScreenWrites::follow;
    uint32_t fullScreenReads = 0;

    bool operator==(const AppAccessibility&) const = default;

    const AXAttributeAnswer* answer(uint32_t window, const std::string& node, const std::string& attribute) const;
    const InterfaceElement* element(const std::string& node) const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AppAccessibility, pid, responseSeconds, unlisted, answers, elements, focused,
                                                appAttributes, fullScreenWrites, fullScreenReads)

}  // namespace vantoro::sim
