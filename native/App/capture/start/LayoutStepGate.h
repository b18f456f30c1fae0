#pragma once

#include <memory>

namespace vantoro {

// The capture's one layout step at a time (a gesture reapply, a window cycle,
// a workspace page, a layout refresh): a step holds its `Step` for as long as
// it runs, and the gate reads busy from then until that step ends. A step
// that finds the gate busy does not start; the caller of one that must run
// waits until it is free.
class LayoutStepGate {
public:
    // One running layout step; its end frees the gate.
    class Step {
    public:
        explicit Step(std::shared_ptr<bool> busy) : busy_(std::move(busy)) { *busy_ = true; }
        ~Step() { *busy_ = false; }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        std::shared_ptr<bool> busy_;
    };

    bool busy() const { return *busy_; }
    // A step begins now, whether or not another runs.
    [[nodiscard]] Step begin() { return Step(busy_); }

private:
    // Shared with the running step, which may outlive the gate's owner.
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

}  // namespace vantoro
