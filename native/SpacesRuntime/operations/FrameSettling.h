#pragma once

#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// How a frame written through accessibility is read back until it settles:
// one reading at once, then at most 12 more (the caller pauses 100 ms before
// each), ending early once four readings in a row agree, each within 3
// points of the one before. An app may still be animating or resizing the
// window at the end; the last reading is then what the write achieved, and
// the caller journals exactly that.
class FrameSettling {
public:
    static constexpr int kMaxReads = 12;
    static constexpr int kAgreement = 3;

    explicit FrameSettling(const Rect& first) : last_(first) {}

    // No further reading is needed.
    bool settled() const { return agreeing_ >= kAgreement || reads_ >= kMaxReads; }
    void add(const Rect& reading);
    const Rect& last() const { return last_; }

private:
    Rect last_;
    int agreeing_ = 0;
    int reads_ = 0;
};

}  // namespace vantoro
