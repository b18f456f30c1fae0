#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantoro {

// What the helper wrote to its output and has not yet been split into lines.
// Bounded, so a helper that writes without line breaks cannot grow memory.
class TransportLineBuffer {
public:
    static constexpr size_t limit = 255'999;

    // Appends `bytes`; false when the buffer then holds more than `limit` bytes.
    bool append(std::span<const uint8_t> bytes);
    // The next complete line without its line feed, removed from the buffer;
    // nothing while no line feed is buffered.
    std::optional<std::string> nextLine();
    void clear();
    size_t size() const { return text_.size() - start_; }

private:
    std::string text_;
    size_t start_ = 0;  // bytes before it were already taken as lines
};

}  // namespace vantoro
