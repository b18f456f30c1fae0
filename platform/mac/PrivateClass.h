#pragma once

#include <optional>
#include <string>

namespace vantoro::platform {

// A private class of the system, looked up by name at run time. The private
// virtual-display classes are "CGVirtualDisplayDescriptor",
// "CGVirtualDisplay", "CGVirtualDisplaySettings" and "CGVirtualDisplayMode".
class PrivateClass {
public:
    // The class, or nothing when this system does not have it. Each lookup is
    // one call of the simulated operation "lookUpClass:" + name, so a "fail"
    // rule takes the class away.
    static std::optional<PrivateClass> lookUp(const std::string& name);

    const std::string& name() const { return name_; }

private:
    explicit PrivateClass(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace vantoro::platform
