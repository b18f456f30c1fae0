#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/tasks/MainTask.h"

namespace vantoro {

// The capture start's road onto the private display while it runs: the app
// in front when the adaptation began and the task that keeps bringing it
// back while the display changes under it. Built when the road begins and
// destroyed on every way out of it, which ends that task.
class OwnedDisplayStart {
public:
    OwnedDisplayStart() = default;
    ~OwnedDisplayStart() { endReclaim(); }
    OwnedDisplayStart(const OwnedDisplayStart&) = delete;
    OwnedDisplayStart& operator=(const OwnedDisplayStart&) = delete;

    const std::optional<int32_t>& sourceApp() const { return sourceApp_; }
    // The adaptation begins with `app` in front and `reclaim` bringing it back.
    void beginReclaim(std::optional<int32_t> app, platform::MainTask reclaim) {
        sourceApp_ = app;
        reclaim_ = std::move(reclaim);
    }
    void endReclaim() const {
        if (reclaim_) reclaim_->cancel();
    }

private:
    std::optional<int32_t> sourceApp_;
    std::optional<platform::MainTask> reclaim_;
};

}  // namespace vantoro
