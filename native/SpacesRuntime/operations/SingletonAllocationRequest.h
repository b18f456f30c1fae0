#pragma once

#include <set>

#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// An allocation that gives each of `windows` a desktop of its own, on a
// session whose full allocation already ran: admitted only while the desktop
// still reads as `expectedBefore`, what the caller last observed.
struct SingletonAllocationRequest {
    std::set<Window> windows;
    Snapshot expectedBefore;
};

}  // namespace vantoro
