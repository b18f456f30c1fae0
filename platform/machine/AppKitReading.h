#pragma once

#include "platform/types/AppKitEvent.h"
#include "platform/types/SyntheticEvent.h"

namespace vantoro::sim {

// The application framework's reading of an event, as the simulated Mac's
// apps receive it: a gesture whose record names a magnify gesture is a
// magnify event with that record's phase and magnification; a gesture
// without a readable record stays a plain gesture.
namespace AppKitReading {

platform::AppKitEvent read(const platform::SyntheticEvent& event);

}  // namespace AppKitReading
}  // namespace vantoro::sim
