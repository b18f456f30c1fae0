#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoro::platform {

// One representation of a pasteboard item: a pasteboard type and its bytes.
struct PasteboardRepresentation {
    std::string type;
    std::vector<uint8_t> data;

    bool operator==(const PasteboardRepresentation&) const = default;
};

}  // namespace vantoro::platform
