#pragma once

#include <cstdint>
#include <vector>

namespace vantoro::platform {

// One instance of the window server's private window-move class, made for a
// list of windows and a target Space.
class BridgedMoveOperation {
public:
    BridgedMoveOperation(std::vector<uint32_t> windows, uint64_t space) : windows_(std::move(windows)), space_(space) {}

    // "bridgedMovePerform": asks the window server to move the windows to the
    // Space; windows or a Space it does not know are left alone. Raises
    // PlatformException under an "exception" rule; a "fail" or "return" rule
    // sends the request without any effect.
    void perform() const;

private:
    std::vector<uint32_t> windows_;
    uint64_t space_;
};

}  // namespace vantoro::platform
