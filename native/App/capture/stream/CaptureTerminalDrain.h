#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "platform/tasks/SerialQueue.h"

namespace vantoro {

// Proves that nothing of a stream the system has already ended is still
// being handled: one stop block runs on each sample queue behind every
// sample queued there, while `valid` holds before and after it, within one
// second of uptime. Answers false at once when a block finds `valid` false
// or the second passes; never throws and never retries.
namespace CaptureTerminalDrain {

inline constexpr double kDeadlineSeconds = 1.0;

QCoro::Task<bool> wait(platform::SerialQueue& video, platform::SerialQueue& audio, std::function<bool()> valid,
                       std::function<void()> stopVideo, std::function<void()> stopAudio);

}  // namespace CaptureTerminalDrain
}  // namespace vantoro
