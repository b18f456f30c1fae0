#pragma once

#include <exception>

namespace vantoro {

// Why a silencer stopped. `unavailable`: the devices or their original state
// cannot be read or are not acceptable (the failing device was not touched);
// `ownerChanged`: the set of devices changed, or the owner unmuted one during
// the session; `held`: the silencer is finished or poisoned, or a mute could
// not be proven.
class LocalAudioSilencerFailure : public std::exception {
public:
    enum class Case { unavailable, ownerChanged, held };

    explicit LocalAudioSilencerFailure(Case value) : value_(value) {}

    Case value() const { return value_; }
    const char* what() const noexcept override;
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
};

}  // namespace vantoro
