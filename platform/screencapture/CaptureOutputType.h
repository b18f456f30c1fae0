#pragma once

#include <cstdint>

namespace vantoro::platform {

// The kinds of output a capture stream delivers, numbered as the framework does.
enum class CaptureOutputType : int32_t { screen = 0, audio = 1 };

}  // namespace vantoro::platform
