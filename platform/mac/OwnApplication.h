#pragma once

#include "platform/types/ActivationPolicy.h"

namespace vantoro::platform {

// This process as an application of the workspace, as the shared
// application makes it when it finishes launching. Each call is one
// simulated operation that a fault rule may fail; the workspace forgets the
// application once this process has ended.
namespace OwnApplication {

// "ownApplicationLaunch": this process runs as an application with `policy`,
// the main bundle's identifier and its executable; whether it worked.
bool launch(ActivationPolicy policy);
// "ownApplicationActivate": brings it in front of every other application;
// false when it was not launched.
bool activateIgnoringOtherApps();

}  // namespace OwnApplication
}  // namespace vantoro::platform
