#pragma once

#include <string>

namespace vantoro::testing {

// The program that reloads a saved pairing in a fresh process (DeviceInfoChild.cpp).
std::string deviceInfoChildPath();

}  // namespace vantoro::testing
