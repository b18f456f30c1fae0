#include "platform/files/Keychain.h"

#include <future>
#include <optional>
#include <type_traits>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
#include <QThread>
#include <openssl/crypto.h>
#include <qt6keychain/keychain.h>

#include "platform/tasks/WorkReceiver.h"

namespace vantoro::platform {
namespace {

using Attributes = QMap<QString, QString>;
constexpr int kSearchTimeoutMilliseconds = 10'000;

// What the Secret Service holds under an item's attributes.
struct Presence {
    bool unlocked = false;
    bool locked = false;
    bool found() const { return unlocked || locked; }
};

// Asks the Secret Service which items carry the attributes QtKeychain files
// an item under ("server" = service, "user" = account). A search neither
// unlocks nor reads anything, so it never prompts; QtKeychain cannot ask that
// way, and over libsecret it reports a locked item as not found. Nothing when
// no Secret Service answers.
std::optional<Presence> searchSecretService(const Keychain::Item& item) {
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    (void)registered;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("SearchItems"));
    const Attributes attributes{{QStringLiteral("server"), QString::fromStdString(item.service)},
                                {QStringLiteral("user"), QString::fromStdString(item.account)}};
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kSearchTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return std::nullopt;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return Presence{!unlocked.isEmpty(), !locked.isEmpty()};
}

// Runs one QtKeychain job to its end in a local event loop.
QKeychain::Error run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

// Runs every keychain call on one long-lived thread while the caller waits.
// QtKeychain's jobs finish through an event loop; one on the calling (main)
// thread would run that thread's timers, replies and posted work inside the
// call, and work that saves again would then land out of order.
class KeychainThread {
public:
    static KeychainThread& shared() {
        static KeychainThread worker;
        return worker;
    }

    template <typename Work>
    std::invoke_result_t<Work> run(Work work) {
        if (QThread::currentThread() == &thread_) return work();
        std::promise<std::invoke_result_t<Work>> result;
        auto answer = result.get_future();
        context_.post([&result, &work] { result.set_value(work()); });
        return answer.get();
    }

private:
    KeychainThread() {
        thread_.setObjectName(QStringLiteral("keychain"));
        context_.moveToThread(&thread_);
        thread_.start();
    }
    ~KeychainThread() {
        thread_.quit();
        thread_.wait();
    }

    QThread thread_;
    WorkReceiver context_;
};

Keychain::Status statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return Keychain::Status::success;
    case QKeychain::EntryNotFound:
        return Keychain::Status::itemNotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Keychain::Status::interactionNotAllowed;
    default:
        return Keychain::Status::failed;
    }
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
}

Keychain::ReadResult readWithQtKeychain(const Keychain::Item& item) {
    QKeychain::ReadPasswordJob job(QString::fromStdString(item.service));
    job.setKey(QString::fromStdString(item.account));
    const Keychain::Status status = statusOf(run(job));
    if (status != Keychain::Status::success) return {status, {}};
    QByteArray data = job.binaryData();
    Keychain::ReadResult result{status, data.toStdString()};
    wipe(data);
    return result;
}

std::optional<Keychain::Status> injectedWrite;
std::optional<Keychain::Status> injectedRemoval;

Keychain::Status write(const Keychain::Item& item, std::string_view data) {
    if (injectedWrite) return *injectedWrite;
    QKeychain::WritePasswordJob job(QString::fromStdString(item.service));
    job.setKey(QString::fromStdString(item.account));
    QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    job.setBinaryData(bytes);
    wipe(bytes);
    return statusOf(run(job));
}

Keychain::ReadResult readOnKeychainThread(const Keychain::Item& item, bool allowAuthenticationUI) {
    using Status = Keychain::Status;
    const std::optional<Presence> presence = searchSecretService(item);
    if (!allowAuthenticationUI) {
        // Only a search can tell that reading would not prompt; without one
        // (another provider, or none) nothing is read.
        if (!presence) return {Status::failed, {}};
        if (presence->locked && !presence->unlocked) return {Status::interactionNotAllowed, {}};
    }
    Keychain::ReadResult result = readWithQtKeychain(item);
    // A locked item whose unlock prompt was refused or could not be shown
    // comes back from libsecret as "not found"; the search knows it exists.
    if (result.status == Status::itemNotFound && presence && presence->found()) {
        result.status = Status::interactionNotAllowed;
    }
    return result;
}

Keychain::Status findOnKeychainThread(const Keychain::Item& item) {
    // Without a Secret Service to search, the only other answer is a read,
    // which may prompt and would bring the data into this process.
    const std::optional<Presence> presence = searchSecretService(item);
    if (!presence) return Keychain::Status::failed;
    return presence->found() ? Keychain::Status::success : Keychain::Status::itemNotFound;
}

Keychain::Status updateOnKeychainThread(const Keychain::Item& item, std::string_view data) {
    const Keychain::Status existing = findOnKeychainThread(item);
    return existing == Keychain::Status::success ? write(item, data) : existing;
}

Keychain::Status removeOnKeychainThread(const Keychain::Item& item) {
    if (injectedRemoval) return *injectedRemoval;
    QKeychain::DeletePasswordJob job(QString::fromStdString(item.service));
    job.setKey(QString::fromStdString(item.account));
    const Keychain::Status status = statusOf(run(job));
    return status == Keychain::Status::itemNotFound ? Keychain::Status::success : status;
}

}  // namespace

Keychain::ReadResult Keychain::read(const Item& item, bool allowAuthenticationUI) {
    return KeychainThread::shared().run([&] { return readOnKeychainThread(item, allowAuthenticationUI); });
}

Keychain::Status Keychain::find(const Item& item) {
    return KeychainThread::shared().run([&] { return findOnKeychainThread(item); });
}

Keychain::Status Keychain::update(const Item& item, std::string_view data) {
    return KeychainThread::shared().run([&] { return updateOnKeychainThread(item, data); });
}

Keychain::Status Keychain::add(const Item& item, std::string_view data) {
    return KeychainThread::shared().run([&] { return write(item, data); });
}

Keychain::SaveResult Keychain::save(const Item& item, std::string_view data) {
    return KeychainThread::shared().run([&] {
        const Status updated = updateOnKeychainThread(item, data);
        if (updated == Status::success) return SaveResult::saved;
        if (updated != Status::itemNotFound) return SaveResult::updateFailed;
        return write(item, data) == Status::success ? SaveResult::saved : SaveResult::addFailed;
    });
}

Keychain::Status Keychain::remove(const Item& item) {
    return KeychainThread::shared().run([&] { return removeOnKeychainThread(item); });
}

void Keychain::injectFaultForTesting(Operation operation, std::optional<Status> status) {
    (operation == Operation::write ? injectedWrite : injectedRemoval) = status;
}

}  // namespace vantoro::platform
