#pragma once

#include <cstddef>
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
// The process has one, made by the first case that asks for it, before
// anything in the process uses the session bus: it points
// DBUS_SESSION_BUS_ADDRESS at its bus, and checks that the process's
// session-bus connection is that bus (it throws otherwise). That connection
// stays on its bus for good, so the double lives until the process ends and
// serves every later case, a repeated one included.
class SecretServiceDouble {
public:
    // How the search ("Service.SearchItems") is answered.
    enum class Search {
        refused,          // with an error, as every other call
        findsLockedItem,  // one item, under any attributes, in a locked collection only
    };

    // The process's double; throws when it was made with another `search`.
    static SecretServiceDouble& forProcess(Search search = Search::refused);

    ~SecretServiceDouble();
    SecretServiceDouble(const SecretServiceDouble&) = delete;
    SecretServiceDouble& operator=(const SecretServiceDouble&) = delete;

    // How many calls it has answered so far, to hand to callsSince.
    size_t callCount() const;
    // The calls answered after the first `count`, in order.
    std::vector<std::string> callsSince(size_t count) const;

private:
    class Service;

    explicit SecretServiceDouble(Search search);

    void restoreAddress();

    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<Service> service_;
    const Search search_;
    std::string address_;
    std::optional<std::string> previousAddress_;
};

}  // namespace vantoro::testing
