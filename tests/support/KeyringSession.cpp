#include "tests/support/KeyringSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <openssl/rand.h>

#include "platform/encoding/Sha256.h"
#include "tests/support/HomeVariables.h"
#include "tests/support/LeftoverCheck.h"
#include "tests/support/SecretServiceName.h"

extern char** environ;

namespace vantoro::testing::keyring {

// A secret as the Secret Service passes it in a "plain" session: (oayays).
struct PlainSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PlainSecret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PlainSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}  // namespace vantoro::testing::keyring

Q_DECLARE_METATYPE(vantoro::testing::keyring::PlainSecret)

namespace vantoro::testing {
namespace {

const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kLoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
constexpr auto kStartTimeout = std::chrono::seconds(20);

// The current environment with `overrides` (NAME=value) in place.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& override : overrides) replaced |= override.rfind(name + "=", 0) == 0;
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts `arguments` with the given standard streams; the child gets
// `deathSignal` when this process ends, so no daemon outlives the tests.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment, int input, int output, int error,
            int deathSignal) {
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, deathSignal);
        if (getppid() != parent) _exit(127);
        dup2(input, 0);
        dup2(output, 1);
        dup2(error, 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

std::string randomPassword() {
    std::vector<uint8_t> bytes(24);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes");
    return platform::Sha256::hex(bytes);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

QDBusMessage callSecrets(const QDBusConnection& bus, const QString& interface, const QString& method,
                         const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretServiceName, kServicePath, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 10'000);
}

// Runs `body` with a private connection to the session's bus.
template <typename Body>
auto withBus(const std::string& address, Body body) {
    const QString name = QStringLiteral("vantoro-test-keyring");
    struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{name};
    return body(QDBusConnection::connectToBus(QString::fromStdString(address), name));
}

}  // namespace

KeyringSession& KeyringSession::shared() {
    // Reachable for the whole run; stopped by the exit handler below.
    static KeyringSession* const session = new KeyringSession();
    return *session;
}

KeyringSession::KeyringSession() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-keyring-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the keyring folder");
    root_ = pattern;
    data_ = root_ / "data";
    runtime_ = root_ / "runtime";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    password_ = randomPassword();
    startBus();
    startKeyring();
    awaitLoginCollection();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The daemons and the bus's address serve every later case of the process.
    LeftoverCheck::keepForProcess(busPid_);
    LeftoverCheck::keepForProcess(keyringPid_);
    LeftoverCheck::keepVariableForProcess("DBUS_SESSION_BUS_ADDRESS");
    // The process's own session-bus connection must be the private bus: one
    // made before this point would still talk to another Secret Service.
    const QString owner =
        withBus(address_, [](const QDBusConnection& bus) { return bus.interface()->serviceOwner(kSecretServiceName).value(); });
    if (QDBusConnection::sessionBus().interface()->serviceOwner(kSecretServiceName).value() != owner) {
        throw std::runtime_error("the session bus was in use before the private keyring started");
    }
    std::atexit([] {
        KeyringSession& session = shared();
        if (session.keyringPid_ > 0) {
            kill(session.keyringPid_, SIGTERM);
            waitpid(session.keyringPid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(session.root_, ignored);
    });
}

// The daemons outlive the case that starts them: the whole home they see is
// the session's own folder, never that case's home, which goes at its end.
std::vector<std::string> KeyringSession::daemonVariables(std::vector<std::string> extra) const {
    for (const auto& [name, value] : homeVariables(root_)) {
        if (name != "XDG_DATA_HOME") extra.push_back(name + "=" + value);
    }
    extra.push_back("XDG_DATA_HOME=" + data_.string());
    extra.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
    return extra;
}

void KeyringSession::startBus() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int log = open((root_ / "daemons.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The bus dies by SIGKILL with the test program and never removes its
    // socket: it listens inside the session's folder, which the exit handler
    // removes, and not in the shared temporary folder the session
    // configuration names.
    busPid_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                     "--address=unix:path=" + (runtime_ / "bus").string()},
                    environmentWith(daemonVariables()), null, pipe[1], log, SIGKILL);
    close(pipe[1]);
    close(null);
    close(log);
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    close(pipe[0]);
    if (address_.empty()) throw std::runtime_error("dbus-daemon did not start: " + readFile(root_ / "daemons.log"));
}

void KeyringSession::startKeyring() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int log = open((root_ / "daemons.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A non-empty password: gnome-keyring writes a keyring with an empty one
    // as plain text.
    keyringPid_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                        environmentWith(daemonVariables({"DBUS_SESSION_BUS_ADDRESS=" + address_})), pipe[0], log, log, SIGTERM);
    close(pipe[0]);
    close(log);
    const ssize_t written = ::write(pipe[1], password_.data(), password_.size());
    close(pipe[1]);
    if (written != static_cast<ssize_t>(password_.size())) throw std::runtime_error("cannot hand the keyring its password");
}

void KeyringSession::awaitLoginCollection() const {
    const bool ready = withBus(address_, [](const QDBusConnection& bus) {
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Never ask before the daemon owns the name: the bus would start
            // a second, locked one.
            if (bus.interface()->isServiceRegistered(kSecretServiceName).value()) {
                const QDBusMessage alias = callSecrets(bus, kServiceInterface, QStringLiteral("ReadAlias"),
                                                       {QStringLiteral("default")});
                if (alias.type() == QDBusMessage::ReplyMessage &&
                    qdbus_cast<QDBusObjectPath>(alias.arguments().value(0)).path() == kLoginCollection) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    });
    if (!ready) throw std::runtime_error("gnome-keyring did not start: " + readFile(root_ / "daemons.log"));
}

size_t KeyringSession::itemCount(const std::string& service, const std::string& account) const {
    using Attributes = QMap<QString, QString>;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    (void)registered;
    return withBus(address_, [&](const QDBusConnection& bus) {
        const Attributes attributes{{QStringLiteral("server"), QString::fromStdString(service)},
                                    {QStringLiteral("user"), QString::fromStdString(account)}};
        const QDBusMessage reply =
            callSecrets(bus, kServiceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
        if (reply.type() != QDBusMessage::ReplyMessage) throw std::runtime_error("cannot search the keyring");
        return static_cast<size_t>(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)).size() +
                                   qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(1)).size());
    });
}

void KeyringSession::lockLogin() {
    withBus(address_, [](const QDBusConnection& bus) {
        const QList<QDBusObjectPath> objects{QDBusObjectPath(kLoginCollection)};
        const QDBusMessage reply = callSecrets(bus, kServiceInterface, QStringLiteral("Lock"), {QVariant::fromValue(objects)});
        if (reply.type() != QDBusMessage::ReplyMessage) throw std::runtime_error("cannot lock the keyring");
    });
}

void KeyringSession::unlockLogin() {
    static const QMetaType registered = qDBusRegisterMetaType<keyring::PlainSecret>();
    (void)registered;
    withBus(address_, [this](const QDBusConnection& bus) {
        const QDBusMessage opened = callSecrets(bus, kServiceInterface, QStringLiteral("OpenSession"),
                                                {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (opened.type() != QDBusMessage::ReplyMessage) throw std::runtime_error("cannot open a keyring session");
        const keyring::PlainSecret secret{qdbus_cast<QDBusObjectPath>(opened.arguments().value(1)), {},
                                          QByteArray::fromStdString(password_), QStringLiteral("text/plain")};
        const QDBusMessage reply = callSecrets(
            bus, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
            QStringLiteral("UnlockWithMasterPassword"),
            {QVariant::fromValue(QDBusObjectPath(kLoginCollection)), QVariant::fromValue(secret)});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            throw std::runtime_error("cannot unlock the keyring: " + reply.errorMessage().toStdString());
        }
    });
}

}  // namespace vantoro::testing
