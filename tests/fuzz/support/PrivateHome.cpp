#include "tests/fuzz/support/PrivateHome.h"

#include <stdlib.h>

#include "tests/support/HomeVariables.h"

namespace vantoro::fuzz {

PrivateHome::PrivateHome() {
    for (const auto& [name, value] : vantoro::testing::homeVariables(folder_.path())) set(name, value);
    // The simulated Mac then keeps its state under the private Application Support.
    set("VANTORO_SIM_STATE", std::nullopt);
}

PrivateHome::~PrivateHome() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void PrivateHome::set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace vantoro::fuzz
