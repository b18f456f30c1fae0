#pragma once

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// The privacy permissions the user has granted this application.
struct Permissions {
    bool screenRecording = false;
    bool accessibility = false;

    bool operator==(const Permissions&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Permissions, screenRecording, accessibility)

}  // namespace vantoro::sim
