#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tasks/OutsideWait.h"

namespace vantoro {

// The one-shot receiver of a guard's readiness line: the chunks its standard
// output delivers, until a line feed, the end of the output, more than 1,024
// bytes, or the deadline (expire()) decides. Whichever comes first decides
// once; safe from any thread.
class AudioGuardReadiness {
public:
    AudioGuardReadiness() = default;
    // `awaited` marks the wait for the line on the clock until the decision.
    explicit AudioGuardReadiness(platform::OutsideWait awaited) : awaited_(std::move(awaited)) {}

    // The decoded readiness line; other keys of the object are ignored.
    struct Ready {
        bool muted = false;
        std::string session;
        int32_t pid = 0;
        uint64_t birth = 0;

        bool operator==(const Ready&) const = default;
    };

    static constexpr size_t maximumLineBytes = 1024;

    // One chunk of the guard's output (empty at its end). True when reading should stop.
    bool receive(const std::vector<uint8_t>& chunk);
    // The deadline passed: decides with nothing unless already decided.
    void expire();
    // The decision: nothing while undecided; then the line, or nothing in it
    // when none arrived or it did not decode.
    std::optional<std::optional<Ready>> result() const;

    // One JSON object with the four keys of the right types; nothing otherwise.
    static std::optional<Ready> decode(const std::string& line);

private:
    void decide(std::optional<Ready> ready);

    mutable std::mutex lock_;
    bool finished_ = false;
    std::string buffer_;
    std::optional<Ready> ready_;
    platform::OutsideWait awaited_;
};

}  // namespace vantoro
