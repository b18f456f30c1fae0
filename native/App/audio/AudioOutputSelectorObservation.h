#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro {

// One read of a default-device selector of the system audio object.
struct AudioOutputSelectorObservation {
    bool succeeded = false;
    int64_t reportedSize = 0;
    // Meaningful only when the read succeeded with 4 bytes.
    uint32_t id = 0;
    // Read only when the read succeeded with 4 bytes and a non-zero id.
    std::optional<std::string> uid;

    bool operator==(const AudioOutputSelectorObservation&) const = default;
};

}  // namespace vantoro
