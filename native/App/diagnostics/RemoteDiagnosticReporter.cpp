#include "native/App/diagnostics/RemoteDiagnosticReporter.h"

#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"
#include "platform/tasks/SerialQueueCall.h"

namespace vantoro {
namespace {

using Failure = RemoteDiagnosticOutbox::Failure;
constexpr size_t kLongestDeviceID = 256;

// Clears the outbox's drain flag however the drain ends.
struct DrainFlag {
    std::atomic<bool>& draining;
    ~DrainFlag() { draining = false; }
};

}  // namespace

std::string RemoteDiagnosticReporter::deviceDirectoryName(const std::string& deviceID) {
    return platform::Sha256::hex(std::string_view(deviceID));
}

std::shared_ptr<RemoteDiagnosticReporter> RemoteDiagnosticReporter::make(const std::filesystem::path& base,
                                                                         const std::string& deviceID, bool enabled) {
    if (deviceID.empty() || deviceID.size() > kLongestDeviceID)
        throw Failure(Failure::Case::invalid, "the device identifier is not 1 to 256 bytes");
    const std::filesystem::path device = base / deviceDirectoryName(deviceID);
    // Opened only to create it or prove it private; the two stores below are what stays.
    RemoteDiagnosticOutbox{device};
    return std::make_shared<RemoteDiagnosticReporter>(device, enabled);
}

RemoteDiagnosticReporter::RemoteDiagnosticReporter(const std::filesystem::path& device, bool enabled)
    : outbox_(device / "reports"), lifecycle_(device / "lifecycle"), enabled_(enabled) {}

// The queue's blocks hold the reporter by address: the awaiting coroutine
// keeps it alive, so the last reference never goes on the queue's own thread.
template <typename T>
QCoro::Task<T> RemoteDiagnosticReporter::onQueue(std::function<T()> work) {
    const auto self = shared_from_this();
    platform::SerialQueueCall<T> call(queue_, std::move(work));
    co_return co_await call;
}

QCoro::Task<void> RemoteDiagnosticReporter::setEnabled(bool enabled, std::optional<int64_t> revision) {
    auto work = onQueue<void>([this, enabled, revision] {
        const int64_t change = revision.value_or(preferenceRevision_ + 1);
        if (change <= preferenceRevision_) return;
        preferenceRevision_ = change;
        enabled_ = enabled;
        if (enabled || !currentLifecycle_) return;
        lifecycle_.finish(*currentLifecycle_);
        currentLifecycle_.reset();
    });
    co_await work;
}

QCoro::Task<void> RemoteDiagnosticReporter::enqueue(RemoteDiagnosticIncident incident) {
    auto work = onQueue<void>([this, incident = std::move(incident)] {
        if (enabled_) outbox_.enqueue(incident);
    });
    co_await work;
}

QCoro::Task<void> RemoteDiagnosticReporter::beginLifecycle(int32_t pid, uint64_t birth, std::string appVersion, int64_t at,
                                                           RemoteDiagnosticLifecycle::IsGone isGone) {
    auto work = onQueue<void>([this, pid, birth, appVersion = std::move(appVersion), at, isGone = std::move(isGone)] {
        if (!enabled_ || currentLifecycle_) return;
        lifecycle_.reportUnclean(outbox_, isGone);
        RemoteDiagnosticLifecycle::Marker marker{platform::Uuid::random().string(), pid, birth, at, appVersion};
        lifecycle_.begin(marker);
        currentLifecycle_ = std::move(marker);
    });
    co_await work;
}

QCoro::Task<void> RemoteDiagnosticReporter::finishLifecycle() {
    auto work = onQueue<void>([this] {
        if (!currentLifecycle_) return;
        lifecycle_.finish(*currentLifecycle_);
        currentLifecycle_.reset();
    });
    co_await work;
}

QCoro::Task<void> RemoteDiagnosticReporter::flush(Send send, Now now, platform::CancellationToken token) {
    const auto self = shared_from_this();
    const auto enabled = [this] { return onQueue<bool>([this] { return enabled_; }); };
    auto start = enabled();
    if (!co_await start) co_return;
    if (outbox_.draining.exchange(true)) co_return;
    const DrainFlag flag{outbox_.draining};
    const std::vector<RemoteDiagnosticIncident> batch = outbox_.pending(drainBatch);
    for (const auto& report : batch) {
        if (token.isCancelled()) co_return;
        auto still = enabled();
        if (!co_await still) co_return;
        auto posted = send(report);
        const bool accepted = co_await posted;
        if (!accepted) co_return;
        outbox_.accept(report, now());
    }
}

}  // namespace vantoro
