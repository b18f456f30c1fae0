#include "native/App/activelayout/CanvasTransitionPreparation.h"

namespace vantoro::CanvasTransitionPreparation {

namespace {

void requireValid(const std::function<bool()>& valid, const platform::CancellationToken& token) {
    if (token.isCancelled() || !valid()) throw platform::CancellationError();
}

}  // namespace

QCoro::Task<void> run(std::function<bool()> valid, std::function<QCoro::Task<void>()> cleanup, std::function<void()> ready,
                      platform::CancellationToken token) {
    requireValid(valid, token);
    co_await cleanup();
    requireValid(valid, token);
    ready();
    requireValid(valid, token);
}

}  // namespace vantoro::CanvasTransitionPreparation
