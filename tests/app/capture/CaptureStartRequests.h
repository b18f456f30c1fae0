#pragma once

#include <nlohmann/json.hpp>

namespace vantoro::testing {

// A phone's request to stream the main display at its own size.
inline const nlohmann::json kPhoneRequest = {{"width", 1170}, {"height", 2532}, {"scale", 2}};
// A request for the private virtual display.
inline const nlohmann::json kPrivateDisplayRequest = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", true}};

}  // namespace vantoro::testing
