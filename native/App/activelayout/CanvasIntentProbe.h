#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "platform/types/Size.h"

namespace vantoro {

// Before a capture start applies a canvas the canvas monitor asked for, the
// app in front must still show the window that canvas was measured on, on
// the same Space: three consistent layout samples in a row, 100 ms apart.
// Main thread.
namespace CanvasIntentProbe {

inline constexpr int64_t kMatchesNeeded = 3;
inline constexpr int64_t kMostSamples = 12;
inline constexpr std::chrono::milliseconds kSamplePeriod{100};

// The minimum logical size the start must give: the intent's minimum when a
// `compatible` intent matched; nothing when a `readable` one matched or a
// sample showed another window. Throws platform::CancellationError once
// `valid()` fails before a sample (or the wait is cancelled), and
// NativeCanvasProbeFailure `unavailable` when twelve samples decided nothing.
QCoro::Task<std::optional<platform::Size>> minimumSize(CaptureCanvasIntent intent, uint32_t display, std::function<bool()> valid);

}  // namespace CanvasIntentProbe
}  // namespace vantoro
