#include "native/SpacesRuntime/adapter/NativeFrameWriteSequence.h"

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro::NativeFrameWriteSequence {
namespace {

using Case = NativeSpaceFailure::Case;

constexpr int kSettleReads = 12;
constexpr int kEqualSizes = 3;

FrameBox box(const Rect& rect) { return FrameBox::from(rect); }

// A frame no write may start from or aim at; a negative extent is bad too.
bool bad(const Rect& rect) { return !FrameBox{rect.x, rect.y, rect.width, rect.height}.finite(); }
bool sameSize(const Rect& a, const Rect& b) { return a.width == b.width && a.height == b.height; }
bool sameOrigin(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y; }

void check(const Steps& steps) {
    if (steps.cancellation.isCancelled() || !steps.valid()) throw NativeSpaceFailure(Case::cancelled);
}

// The frame must still be `expected` right before the next write.
Rect reread(const Steps& steps, const Rect& expected) {
    check(steps);
    const Rect now = steps.read();
    if (now != expected) throw NativeSpaceFailure::frameDispatchChanged(box(expected), box(now));
    return now;
}

// Pauses until the same size has been read three times in a row.
QCoro::Task<void> settle(const Steps& steps) {
    std::optional<Rect> last;
    int equal = 0;
    for (int read = 0; read < kSettleReads; ++read) {
        auto pause = steps.pause();
        co_await pause;
        check(steps);
        const Rect now = steps.read();
        if (bad(now)) throw NativeSpaceFailure(Case::unknown);
        equal = last && sameSize(*last, now) ? equal + 1 : 1;
        last = now;
        if (equal == kEqualSizes) co_return;
    }
    throw NativeSpaceFailure(Case::unknown);
}

}  // namespace

QCoro::Task<void> apply(Rect target, NativeFrameCapabilities capabilities, std::optional<FrameBox> expectedInitial,
                        Steps steps) {
    check(steps);
    auto firstDrain = steps.drain();
    co_await firstDrain;
    check(steps);
    const Rect initial = steps.read();
    if (expectedInitial && box(initial) != *expectedInitial) {
        throw NativeSpaceFailure::frameInitialChanged(*expectedInitial, box(initial));
    }
    if (bad(target) || bad(initial)) throw NativeSpaceFailure(Case::unsupported);
    const bool sizeChanges = !sameSize(initial, target);
    if ((!capabilities.size && sizeChanges) || (!capabilities.position && !sameOrigin(initial, target))) {
        throw NativeSpaceFailure(Case::unsupported);
    }
    if (initial == target) co_return;

    Rect reference;
    if (sizeChanges) {
        reread(steps, initial);
        auto drain = steps.drain();
        co_await drain;
        check(steps);
        steps.proveDispatch(initial);
        check(steps);
        steps.writeSize(platform::Size{target.width, target.height});
        auto settled = settle(steps);
        co_await settled;
        check(steps);
        reference = steps.read();
        if (bad(reference)) throw NativeSpaceFailure(Case::unknown);
    } else {
        check(steps);
        reference = steps.read();
        if (bad(reference)) throw NativeSpaceFailure(Case::unknown);
        if (reference != initial) throw NativeSpaceFailure::frameDispatchChanged(box(initial), box(reference));
    }

    if (sameOrigin(reference, target)) co_return;
    if (!capabilities.position) throw NativeSpaceFailure(Case::unsupported);
    reread(steps, reference);
    auto drain = steps.drain();
    co_await drain;
    check(steps);
    steps.proveDispatch(reference);
    check(steps);
    steps.writePosition(platform::Point{target.x, target.y});
}

}  // namespace vantoro::NativeFrameWriteSequence
