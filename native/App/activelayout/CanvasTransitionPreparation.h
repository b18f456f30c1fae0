#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// What a capture start that has to fall back does before it starts again:
// a cleanup, then a readiness step, each only while the start is still the
// one that asked. Runs on the main thread, which awaits the cleanup.
namespace CanvasTransitionPreparation {

// Throws platform::CancellationError when `token` is cancelled or `valid()`
// fails before the cleanup, after it or after `ready()`; the cleanup never
// runs once that happened. What `ready()` throws passes unchanged and ends
// the sequence without a further validity test.
QCoro::Task<void> run(std::function<bool()> valid, std::function<QCoro::Task<void>()> cleanup, std::function<void()> ready,
                      platform::CancellationToken token = {});

}  // namespace CanvasTransitionPreparation
}  // namespace vantoro
