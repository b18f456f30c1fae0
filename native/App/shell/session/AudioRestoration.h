#pragma once

namespace vantoro::shell {

// What the shell asks of the local audio guard.
class AudioRestoration {
public:
    virtual ~AudioRestoration() = default;
    // Returns only when the Mac's own audio is provably restored; throws
    // otherwise. Main thread, returns at once.
    virtual void requireRestored() = 0;
    // Tells the current guard child to restore the audio and exit.
    virtual void retire() = 0;
};

}  // namespace vantoro::shell
