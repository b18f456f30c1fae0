#include "tests/support/SecretServiceDouble.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>

#include "tests/support/LeftoverCheck.h"
#include "tests/support/SecretServiceName.h"

namespace vantoro::testing {
namespace {

const QString kConnectionName = QStringLiteral("vantoro-secret-service-double");
const QString kLockedItem = QStringLiteral("/org/freedesktop/secrets/collection/login/1");

// A session bus that starts no service on demand: no <servicedir>. It
// listens on an abstract socket named `name`: the bus dies by SIGKILL and
// never removes a socket file, and an abstract socket ends with it.
std::string busConfiguration(const std::string& name) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=)" +
           name + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

// Every object path under the service, answered on the bus connection's own thread.
class SecretServiceDouble::Service final : public QDBusVirtualObject {
public:
    explicit Service(Search search) : search_(search) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString call = message.interface() + u'.' + message.member();
        // Answered under the lock too: the double's end takes it once after
        // this thread has ended (see ~SecretServiceDouble).
        std::lock_guard lock(lock_);
        calls_.push_back(call.toStdString());
        connection.send(answerTo(message, call));
        return true;
    }

    size_t callCount() const {
        std::lock_guard lock(lock_);
        return calls_.size();
    }

    std::vector<std::string> callsSince(size_t count) const {
        std::lock_guard lock(lock_);
        return {calls_.begin() + static_cast<std::ptrdiff_t>(std::min(count, calls_.size())), calls_.end()};
    }

private:
    QDBusMessage answerTo(const QDBusMessage& message, const QString& call) const {
        if (search_ == Search::findsLockedItem && call == QStringLiteral("org.freedesktop.Secret.Service.SearchItems")) {
            const QList<QDBusObjectPath> unlocked;
            const QList<QDBusObjectPath> locked{QDBusObjectPath(kLockedItem)};
            return message.createReply({QVariant::fromValue(unlocked), QVariant::fromValue(locked)});
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                        QStringLiteral("This Secret Service answers nothing."));
    }

    const Search search_;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

SecretServiceDouble& SecretServiceDouble::forProcess(Search search) {
    // Ends with the process, after the keychain's thread: that thread's D-Bus
    // connection ends the process (SIGTERM) when its bus goes away under it.
    static SecretServiceDouble secrets(search);
    if (secrets.search_ != search) {
        throw std::logic_error(
            "this process's Secret Service double answers the search another way; a suite that "
            "needs the other answer runs as a process of its own");
    }
    return secrets;
}

SecretServiceDouble::SecretServiceDouble(Search search)
    : bus_(std::make_unique<QProcess>()), thread_(std::make_unique<QThread>()), search_(search) {
    const std::string name = "vantoro-secret-service-" + std::to_string(::getpid());
    const auto configuration = std::filesystem::temp_directory_path() / (name + ".conf");
    std::ofstream(configuration) << busConfiguration(name);
    bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + QString::fromStdString(configuration),
                                                QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                QStringLiteral("--print-address=1")});
    while (bus_->waitForReadyRead(10'000) && !bus_->canReadLine()) {
    }
    std::filesystem::remove(configuration);
    address_ = bus_->readLine().trimmed().toStdString();
    if (address_.empty()) throw std::runtime_error("dbus-daemon did not start");

    service_ = std::make_unique<Service>(search);
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address_), kConnectionName);
    if (!connection.registerVirtualObject(QStringLiteral("/"), service_.get(), QDBusConnection::SubPath) ||
        !connection.registerService(kSecretServiceName)) {
        throw std::runtime_error("cannot own the Secret Service name on the private bus");
    }
    // The bus itself answers this check, so the service needs no thread yet;
    // a throw from here leaves no running thread behind.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = previous;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The process's session-bus connection stays on this bus for good, a kept
    // double's bus serves every later case.
    const auto pid = static_cast<pid_t>(bus_->processId());
    LeftoverCheck::keepForProcess(pid);
    LeftoverCheck::keepVariableForProcess("DBUS_SESSION_BUS_ADDRESS");
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || session.interface()->serviceOwner(kSecretServiceName).value() != connection.baseService()) {
        restoreAddress();
        LeftoverCheck::forgetKept(pid);
        QDBusConnection::disconnectFromBus(kConnectionName);
        bus_->kill();
        bus_->waitForFinished();
        throw std::runtime_error(
            "the session bus was in use before the Secret Service double started (the process-wide connection "
            "stays on the first bus it reached)");
    }
    // Calls are answered on a thread of their own: the test's thread waits
    // in the keychain's call while the answer is made.
    service_->moveToThread(thread_.get());
    thread_->start();
}

void SecretServiceDouble::restoreAddress() {
    if (previousAddress_) {
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

SecretServiceDouble::~SecretServiceDouble() {
    QDBusConnection(kConnectionName).unregisterObject(QStringLiteral("/"));
    QDBusConnection::disconnectFromBus(kConnectionName);
    thread_->quit();
    thread_->wait();
    // The wait goes through Qt, which the ThreadSanitizer build cannot see
    // into; the service's own lock shows it that its last answer came first.
    service_->callCount();
    service_.reset();
    const auto pid = static_cast<pid_t>(bus_->processId());
    bus_->kill();
    bus_->waitForFinished();
    LeftoverCheck::forgetKept(pid);
    restoreAddress();
}

size_t SecretServiceDouble::callCount() const { return service_->callCount(); }

std::vector<std::string> SecretServiceDouble::callsSince(size_t count) const { return service_->callsSince(count); }

}  // namespace vantoro::testing
