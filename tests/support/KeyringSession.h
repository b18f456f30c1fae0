#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantoro::testing {

// A private Secret Service for this test process: its own D-Bus session bus
// and an unlocked gnome-keyring whose keyrings live in a fresh temporary
// folder, under a random password that exists only in this process. Keychain
// tests so never touch the user's keyring, and test processes running in
// parallel never share the application's fixed keychain items. Child
// processes inherit it through DBUS_SESSION_BUS_ADDRESS.
//
// Started by the first call of shared(), before anything in the process has
// used the session bus; the daemons end with the process.
class KeyringSession {
public:
    static KeyringSession& shared();

    // Where the keyring files are written ($XDG_DATA_HOME/keyrings of the daemon).
    std::filesystem::path keyringDirectory() const { return data_ / "keyrings"; }
    // How many items carry QtKeychain's attributes for `service` and `account`.
    size_t itemCount(const std::string& service, const std::string& account) const;
    // Locks the login collection, as a locked screen or a timeout would.
    void lockLogin();
    // Unlocks it again with the session's password, without any prompt.
    void unlockLogin();

    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

private:
    KeyringSession();
    std::vector<std::string> daemonVariables(std::vector<std::string> extra = {}) const;
    void startBus();
    void startKeyring();
    void awaitLoginCollection() const;

    std::filesystem::path root_;
    std::filesystem::path data_;
    std::filesystem::path runtime_;
    std::string address_;
    std::string password_;
    int busPid_ = -1;
    int keyringPid_ = -1;
};

}  // namespace vantoro::testing
