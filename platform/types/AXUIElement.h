#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vantoro::platform {

// A reference to one accessibility object of another app: the application
// itself, one of its windows, or another element of its interface (a named
// node, such as a button of the Dock's Mission Control overview) as that
// app's process handed it out. Copies
// refer to the same object, so a messaging time-out set through one copy holds
// for all of them, as with references to one system object.
class AXUIElement {
public:
    // The application element of whatever process has `pid` when a message is sent.
    static AXUIElement application(int32_t pid);
    // The element of window `window` of the process (`pid`, `birth`).
    static AXUIElement window(int32_t pid, uint64_t birth, uint32_t window);
    // The element `node` of the process (`pid`, `birth`), in its `instance`:
    // an app that draws the element anew hands out a new instance, which is a
    // different object although it stands for the same thing.
    static AXUIElement node(int32_t pid, uint64_t birth, std::string node, uint64_t instance);
    // The system-wide element: the keyboard focus and hit-testing across all apps.
    static AXUIElement systemWide();

    int32_t pid() const { return object_->pid; }
    // 0 for an application element.
    uint64_t processBirth() const { return object_->birth; }
    // 0 for an application element.
    uint32_t windowNumber() const { return object_->window; }
    // Empty for an application or window element.
    const std::string& node() const { return object_->node; }
    uint64_t instance() const { return object_->instance; }
    bool isApplication() const { return object_->window == 0 && object_->node.empty(); }
    bool isNode() const { return !object_->node.empty(); }
    bool isSystemWide() const { return object_->pid == 0 && isApplication(); }

    // Seconds a message to the object may wait for its app; 0 is the system default.
    double messagingTimeout() const { return object_->timeout; }
    void setMessagingTimeout(double seconds) const { object_->timeout = seconds; }

    // The same accessibility object (app, process, window or node and its
    // instance), whichever reference.
    bool operator==(const AXUIElement& other) const;

private:
    struct Object {
        int32_t pid = 0;
        uint64_t birth = 0;
        uint32_t window = 0;
        double timeout = 0;
        std::string node;
        uint64_t instance = 0;
    };
    explicit AXUIElement(std::shared_ptr<Object> object) : object_(std::move(object)) {}

    std::shared_ptr<Object> object_;
};

}  // namespace vantoro::platform
