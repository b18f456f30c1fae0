#pragma once

#include <filesystem>
#include <stdexcept>

namespace vantoro::shell {

// The system refused to change whether the application opens at login.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opening the application at login: on Linux an XDG autostart entry
// ("com.vantoro.mac.desktop" in $XDG_CONFIG_HOME/autostart) that starts the
// bundle's program.
namespace LoginItem {

std::filesystem::path entryPath();
// Writes the entry (replacing it whole). Throws LoginItemError when the
// program is not inside its bundle or the entry cannot be written.
void registerItem();
// Removes the entry; an absent entry is no error. Throws LoginItemError when
// it cannot be removed.
void unregisterItem();
bool isRegistered();

}  // namespace LoginItem
}  // namespace vantoro::shell
