#pragma once

#include <cstdint>

#include "platform/types/AXUIElement.h"

namespace vantoro {

// The window number an accessibility element stands for; 0 when the private
// lookup function cannot be found or reports an error. Keeps no state: the
// function is looked up anew on every call, so any thread may call it.
uint32_t VTWindowIdentifier(const platform::AXUIElement& element);

}  // namespace vantoro
