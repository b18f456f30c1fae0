#include "platform/files/Keychain.h"

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
#include <openssl/crypto.h>
#include <qt6keychain/keychain.h>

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

}  // namespace

Keychain::ReadResult Keychain::read(const Item& item, bool allowAuthenticationUI) {
    const std::optional<Presence> presence = searchSecretService(item);
    if (!allowAuthenticationUI) {
        // Only a search can tell that reading would not prompt; without one
        // (another provider, or none) nothing is read.
        if (!presence) return {Status::failed, {}};
        if (presence->locked && !presence->unlocked) return {Status::interactionNotAllowed, {}};
    }
    ReadResult result = readWithQtKeychain(item);
    // A locked item whose unlock prompt was refused or could not be shown
    // comes back from libsecret as "not found"; the search knows it exists.
    if (result.status == Status::itemNotFound && presence && presence->found()) {
        result.status = Status::interactionNotAllowed;
    }
    return result;
}

Keychain::Status Keychain::find(const Item& item) {
    // Without a Secret Service to search, the only other answer is a read,
    // which may prompt and would bring the data into this process.
    const std::optional<Presence> presence = searchSecretService(item);
    if (!presence) return Status::failed;
    return presence->found() ? Status::success : Status::itemNotFound;
}

Keychain::Status Keychain::update(const Item& item, std::string_view data) {
    const Status existing = find(item);
    return existing == Status::success ? write(item, data) : existing;
}

Keychain::Status Keychain::add(const Item& item, std::string_view data) { return write(item, data); }

Keychain::SaveResult Keychain::save(const Item& item, std::string_view data) {
    const Status updated = update(item, data);
    if (updated == Status::success) return SaveResult::saved;
    if (updated != Status::itemNotFound) return SaveResult::updateFailed;
    return add(item, data) == Status::success ? SaveResult::saved : SaveResult::addFailed;
}

void Keychain::injectFaultForTesting(Operation operation, std::optional<Status> status) {
    (operation == Operation::write ? injectedWrite : injectedRemoval) = status;
}

Keychain::Status Keychain::remove(const Item& item) {
    if (injectedRemoval) return *injectedRemoval;
    QKeychain::DeletePasswordJob job(QString::fromStdString(item.service));
    job.setKey(QString::fromStdString(item.account));
    const Status status = statusOf(run(job));
    return status == Status::itemNotFound ? Status::success : status;
}

}  // namespace vantoro::platform
