#pragma once

namespace vantoro {

// Which parts of a window's frame its app lets be written through accessibility.
struct NativeFrameCapabilities {
    bool position = false;
    bool size = false;

    bool operator==(const NativeFrameCapabilities&) const = default;
};

}  // namespace vantoro
