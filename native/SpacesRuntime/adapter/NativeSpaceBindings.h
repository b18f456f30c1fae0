#pragma once

#include <map>

#include "native/SpacesRuntime/model/Window.h"
#include "platform/types/AXUIElement.h"

namespace vantoro {

// The accessibility window element of each window an adapter bound.
using NativeSpaceBindings = std::map<Window, platform::AXUIElement>;

}  // namespace vantoro
