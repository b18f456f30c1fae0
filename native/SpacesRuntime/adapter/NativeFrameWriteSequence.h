#pragma once

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/NativeFrameCapabilities.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/Point.h"
#include "platform/types/Size.h"

namespace vantoro {

// The ordered write of one window frame: size first, then position, each at
// most once and never retried. Before each write the frame must still be the
// one read just before and the caller's dispatch proof must hold; after the
// size write the size must read the same three times in a row (within twelve
// reads) before the position is written. Whether the target was reached is the
// caller's read-back to decide.
namespace NativeFrameWriteSequence {

struct Steps {
    std::function<Rect()> read;
    // Throws unless the window still has this frame and everything around it is as proved.
    std::function<void(const Rect&)> proveDispatch;
    std::function<void(const platform::Size&)> writeSize;
    std::function<void(const platform::Point&)> writePosition;
    std::function<bool()> valid;
    std::function<QCoro::Task<void>()> pause;
    std::function<QCoro::Task<void>()> drain;
    platform::CancellationToken cancellation;
};

// Throws NativeSpaceFailure: cancelled, frameInitialChanged, unsupported,
// frameDispatchChanged, unknown, or what the steps throw.
QCoro::Task<void> apply(Rect target, NativeFrameCapabilities capabilities, std::optional<FrameBox> expectedInitial,
                        Steps steps);

}  // namespace NativeFrameWriteSequence
}  // namespace vantoro
