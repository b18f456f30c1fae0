#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"
#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The automatic retirement of a held display teardown whose owner and private
// display are proven gone: when access starts, every run of that one kind is
// observed and, when every proof holds, receives the write-once receipt
// "native-fullscreen-automatic-retirement.json". It changes no journal,
// dispatches no effect and deletes nothing; readers ask `completed`.
namespace NativeFullscreenAutomaticRetirement {

inline constexpr const char* kReceiptName = "native-fullscreen-automatic-retirement.json";
inline constexpr int64_t kMinimumReader = 108;
inline constexpr const char* kDisposition = "observed-original-holder-and-owned-surface-absent-authority-retired";
inline constexpr const char* kHistoricalOutcome = "original-display-teardown-outcomes-held-unverified-preserved";
inline constexpr const char* kManifestResource = "release-source.json";
// An attempt's deadline from its first foreground sample, and the wait
// between its first two observations.
inline constexpr double kDeadlineSeconds = 12.0;
inline constexpr std::chrono::milliseconds kPause{100};

using Foreground = FullscreenForeground;
using Receipt = FullscreenRetirementReceipt;
using Observation = NativeOwnedDisplayObservedRetirement::Observation;
// The caller's test that the capture is still idle under the same generation.
using Valid = std::function<bool()>;

// The one kind of run this retirement may retire, read from its files.
struct Context {
    Ledger source;
    NativeOwnedDisplayPreparation preparation;
    NativeFullscreenTeardownLedger teardown;
    std::map<std::string, std::string> pins;
};

// The retirable held teardown: exactly the expected files, an armed owned
// display recorded on this machine for reader 108, a held teardown of exactly
// that display that gave up its source, and 1 to 8 confirmed navigations of
// that source. JournalError::unresolved or invalidProof (or the error of a
// read or check it calls) otherwise.
Context context(const std::filesystem::path& directory);

// One observation as the retirement accepts it: the shared retirement rules,
// and the physical display `uuid` the only display online with every Space on it.
void validateRead(const NativeOwnedDisplayObservedRetirement::Observation& read, const NativeOwnedDisplayPreparation& preparation,
                  const std::string& uuid);
// The reviewer's manifest with the seven sources the receipt vouches for.
void validateManifest(std::string_view bytes);
void validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory, const std::string& currentHostUUID);
// False without a receipt; true when it validates against the run as it is now
// and this machine; an error otherwise (never "not retired").
bool completed(const std::filesystem::path& directory);

// Everything an attempt takes from the running system, gathered once per run.
struct Environment {
    int64_t reader = 0;  // the bundle's VantoroJournalReaderVersion
    std::string osBuild;
    std::string hostUUID;
    std::string sourceSHA;  // of `manifest`
    std::string manifest;   // the bytes of the bundle's "release-source.json"
    int32_t reviewerPID = 0;
    uint64_t reviewerBirth = 0;
    std::function<Foreground(uint32_t display)> foreground;
    // One observation, the sample being what must still be in front.
    std::function<Observation(const Context&, const std::string& uuid, const Foreground& frozen)> observe;
    std::function<QCoro::Task<void>()> pause;
};

// Retires every run of the retirable kind under the run root (an absent root
// has nothing to retire) whose proofs hold now. Returns when every run was retired now,
// before, or is not of that kind; otherwise the first failing run's error.
QCoro::Task<void> reconcileAll(Valid valid);
using Reconcile = std::function<QCoro::Task<void>(std::filesystem::path directory)>;
// Walks the runs under `root` in name order: an absent root is nothing to do;
// an unsafe root, an invalid receipt, or a run whose present "intents.json"
// cannot be read or decoded ends the call. A run without "intents.json" (made
// but never written) holds nothing and is skipped, as is a run without an
// armed owned display with a recovery identity or one `context` refuses.
// `reconcile`'s error ends the call; `valid` false is invalidProof.
QCoro::Task<void> scan(std::filesystem::path root, Valid valid, Reconcile reconcile);
// One attempt on one run under its locks, with the live environment.
QCoro::Task<void> reconcile(std::filesystem::path directory, Valid valid);

// Takes the root's ".effect-lock" then the run's ".writer-lock", each
// existing, private and locked at once, held until the last copy of the
// result is dropped and released in the reverse order. The run must lie
// directly in the root (JournalError::invalidProof) and pass `context` before
// and after locking. A missing or unopenable lock is unsafeStorage, a busy or
// unsafe one unresolved; it never waits, and nothing stays locked when it throws.
// It takes no writer lock over all runs: other held runs do not stop it.
std::shared_ptr<void> lockAttempt(const std::filesystem::path& directory);

// Runs `body` (a callable answering a QCoro::Task) under `lockAttempt`.
template <typename Body>
auto withLocks(std::filesystem::path directory, Body body) -> decltype(body()) {
    const auto locks = lockAttempt(directory);
    auto task = body();
    co_return co_await std::move(task);
}

// The running application: this host, the bundle's reader version and signed
// manifest, this process, and the live foreground, observation and pause
// (which `cancellation` ends with platform::CancellationError).
Environment liveEnvironment(platform::CancellationToken cancellation = {});
// The attempt on one run: already retired returns at once; otherwise the run's
// context, the environment's checks, three observations (the first two 100 ms
// apart, all equal, the same app and Space in front throughout, within 12 s
// while `valid` holds), the receipt validated, the run unchanged; then publish.
// Every refusal is JournalError::invalidProof; the steps' own errors pass on.
QCoro::Task<void> perform(std::filesystem::path directory, Valid valid, Environment environment);

// What is in front of `display` now (FullscreenForeground::sample).
Foreground foreground(uint32_t display);
// One observation accepted by `validateRead`, with the same sample in front
// before and after it, equal to `frozen` when given (invalidProof otherwise).
Observation observe(const Context& run, const std::string& uuid, const std::optional<Foreground>& frozen);

// Writes the receipt once: a pending file (0600, exclusive) written, synced
// and closed, `afterDurablePending` run, then renamed to the receipt's name
// only when that is free, and the directory synced. Over 500,000 bytes is
// bound; a pending file that cannot be made, or a directory that cannot be
// opened, unsafeStorage; a failed sync or rename (a receipt exists)
// durability. A pending file left by a failure stays.
void publish(
    const Receipt& receipt, const std::filesystem::path& directory, const std::function<void()>& afterDurablePending = [] {});
// The bundle's manifest: a regular file (never a link) of 1 to 200,000 bytes
// (unsafeStorage otherwise) whose SHA-256 is `expectedSHA` (invalidProof) and
// which passes `validateManifest`.
std::string signedManifestSnapshot(const std::filesystem::path& file, const std::string& expectedSHA);

}  // namespace NativeFullscreenAutomaticRetirement
}  // namespace vantoro
