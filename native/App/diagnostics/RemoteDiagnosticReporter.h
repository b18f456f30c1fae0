#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/SerialQueue.h"

namespace vantoro {

// The remote-diagnostic files of one paired device: its report outbox and
// its run lifecycle files, under base/<SHA-256 of the device id>. The switch,
// its revision, the current run's marker and every store and lifecycle step
// live on one serial queue, so they happen one at a time; callers on the main
// thread await them. A drain's scan, acceptances and posts run on the calling
// main-thread task instead, so the queue keeps serving while a post is in
// flight; the outbox's `draining` keeps two drains apart.
class RemoteDiagnosticReporter : public std::enable_shared_from_this<RemoteDiagnosticReporter> {
public:
    static constexpr const char* baseDirectoryName = "VantoroRemoteDiagnostics";
    static constexpr int drainBatch = 20;
    using Send = std::function<QCoro::Task<bool>(RemoteDiagnosticIncident)>;
    using Now = std::function<int64_t()>;

    // Opens or creates base/D, base/D/"reports" and base/D/"lifecycle";
    // invalid for a device id outside 1...256 bytes; the outbox's failures.
    static std::shared_ptr<RemoteDiagnosticReporter> make(const std::filesystem::path& base, const std::string& deviceID,
                                                          bool enabled);
    // 64 lower-case hexadecimal digits of the SHA-256 of the id's bytes.
    static std::string deviceDirectoryName(const std::string& deviceID);

    // A change of the switch; a revision not above the newest applied is
    // stale and ignored (none given: the next one). Switching off closes the
    // current run (its ended file is written first; a failure keeps it open).
    QCoro::Task<void> setEnabled(bool enabled, std::optional<int64_t> revision = std::nullopt);
    // Stores a report while on; does nothing while off.
    QCoro::Task<void> enqueue(RemoteDiagnosticIncident incident);
    // While on and no run is current: reports the earlier runs that ended
    // unexpectedly, then begins this run's marker.
    QCoro::Task<void> beginLifecycle(int32_t pid, uint64_t birth, std::string appVersion, int64_t at,
                                     RemoteDiagnosticLifecycle::IsGone isGone);
    // Closes the current run, if any.
    QCoro::Task<void> finishLifecycle();
    // One drain: up to drainBatch waiting reports, posted one after the other
    // through `send`, each accepted at `now()`; stops without error at the
    // first one `send` declines, when switched off or when `token` is
    // cancelled. Returns at once while off or while another drain runs.
    QCoro::Task<void> flush(Send send, Now now, platform::CancellationToken token = {});
    const RemoteDiagnosticOutbox& outbox() const { return outbox_; }
    const RemoteDiagnosticLifecycle& lifecycle() const { return lifecycle_; }

    RemoteDiagnosticReporter(const std::filesystem::path& device, bool enabled);

private:
    template <typename T>
    QCoro::Task<T> onQueue(std::function<T()> work);

    RemoteDiagnosticOutbox outbox_;
    RemoteDiagnosticLifecycle lifecycle_;
    // Queue state.
    std::optional<RemoteDiagnosticLifecycle::Marker> currentLifecycle_;
    bool enabled_;
    int64_t preferenceRevision_ = 0;
    // Declared last, so it ends (running what it still holds) before the state it works on goes.
    platform::SerialQueue queue_{"vt-diagnostics"};
};

}  // namespace vantoro
