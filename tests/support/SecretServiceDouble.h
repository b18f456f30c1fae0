#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;
class QThread;

namespace vantoro::testing {

// A Secret Service that answers nothing but, when asked to, the search: on a
// private session bus of its own (no service activation, so no real keyring
// can be started behind it) it owns "org.freedesktop.secrets", refuses every
// other call with an error, and records each call as "Interface.Member". A
// test sees from the record whether anything went past the search: a read
// opens a session, unlocks or asks for secrets.
//
// Start it before anything in the process uses the session bus: it points
// DBUS_SESSION_BUS_ADDRESS at its bus, and checks that the process's
// session-bus connection is that bus (it throws otherwise).
class SecretServiceDouble {
public:
    // How the search ("Service.SearchItems") is answered.
    enum class Search {
        refused,          // with an error, as every other call
        findsLockedItem,  // one item, under any attributes, in a locked collection only
    };

    explicit SecretServiceDouble(Search search = Search::refused);
    ~SecretServiceDouble();
    SecretServiceDouble(const SecretServiceDouble&) = delete;
    SecretServiceDouble& operator=(const SecretServiceDouble&) = delete;

    std::vector<std::string> calls() const;

private:
    class Service;

    void restoreAddress();

    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<Service> service_;
    std::string address_;
    std::optional<std::string> previousAddress_;
};

}  // namespace vantoro::testing
