#include "tests/fuzz/support/PrivateHome.h"

#include <stdlib.h>

namespace vantoro::fuzz {

PrivateHome::PrivateHome() {
    const auto home = folder_.path().string();
    set("HOME", home);
    set("XDG_DATA_HOME", home + "/.local/share");
    set("XDG_CACHE_HOME", home + "/.cache");
    set("XDG_CONFIG_HOME", home + "/.config");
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
