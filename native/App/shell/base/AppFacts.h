#pragma once

#include <optional>
#include <string>

#include "native/App/pairing/HostConfiguration.h"

namespace vantoro::shell {

// What several owners read of the application they serve: the saved
// pairing, whether access is on and the version running. Each owner's own
// host adds what only it asks. Main thread only.
class AppFacts {
public:
    virtual ~AppFacts() = default;

    // The saved pairing; none on an unpaired Mac.
    virtual const std::optional<HostConfiguration>& savedPairing() const = 0;
    virtual bool accessOn() const = 0;
    virtual std::string runningVersion() const = 0;
};

}  // namespace vantoro::shell
