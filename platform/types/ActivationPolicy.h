#pragma once

namespace vantoro::platform {

// How a running application may appear: regular ones are in the Dock and the
// app switcher; accessory ones may show windows but have no Dock icon;
// prohibited ones never show a user interface of their own.
enum class ActivationPolicy { regular, accessory, prohibited };

}  // namespace vantoro::platform
