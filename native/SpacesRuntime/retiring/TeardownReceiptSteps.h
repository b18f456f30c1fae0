#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

// The steps the operator's two settlements of a held display teardown share:
// the release retirement of an absent source and the review of a released
// alive source. Each checks its run and pins the same way, samples the screen
// three times within one deadline and writes its receipt once.
namespace vantoro::TeardownReceiptSteps {

inline constexpr size_t kSamples = 3;
inline constexpr std::chrono::nanoseconds kSamplePause{100'000'000};
inline constexpr double kSamplingSeconds = 12.0;

// The run directory lies directly in the run root (made when missing), is
// named by a UUID and is a private directory of this user;
// JournalError::unsafeStorage otherwise (the root's own errors pass through).
void requireRunDirectory(const std::filesystem::path& directory);

// The operator's two source pins against the journal's binding and this host:
// both 64 lower-case hex digits, the original equal to the binding's manifest
// digest, this host's build equal to the binding's and its manifest digest
// equal to the reviewer pin (JournalError::invalidProof). Answers the host.
NativeQualifiedStickyProvider::Host requireHostPins(const NativeFullscreenTeardownBinding& binding,
                                                    const std::string& originalSourceSHA256,
                                                    const std::string& reviewerSourceSHA256);

// This host's manifest digest is still the reviewer pin (JournalError::invalidProof).
void requireSameReviewer(const std::string& reviewerSourceSHA256);

// The run's teardown journal is still there with exactly the pinned bytes;
// `failure` otherwise (the guarded read's errors pass through).
void requireJournalUnchanged(const std::filesystem::path& directory, std::string_view pinned, JournalError::Case failure);

// Creates the receipt `file` once with `bytes`, published whole (mode 0600)
// so that a writer killed at any step leaves it absent or complete. A receipt
// over the readers' 16,384 bytes is JournalError::bound before anything
// exists, as it could never validate; an existing name and every failed
// write or sync is JournalError::durability.
void createReceipt(const std::filesystem::path& file, std::string_view bytes);

// Three samples, each given the deadline 12 s of uptime after the first
// began, with a pause of 0.1 s after the first and the second. A pause ended
// by `cancellation` throws platform::CancellationError; a sample's error ends
// the sampling.
template <typename Sample>
auto sampleThrice(Sample sample, platform::CancellationToken cancellation) -> QCoro::Task<std::vector<decltype(sample(0.0))>> {
    auto& clock = platform::Clock::current();
    const double deadline = clock.uptimeSeconds() + kSamplingSeconds;
    std::vector<decltype(sample(0.0))> reads;
    reads.push_back(sample(deadline));
    while (reads.size() < kSamples) {
        auto pause = clock.pause(kSamplePause, cancellation);
        co_await pause;
        reads.push_back(sample(deadline));
    }
    co_return reads;
}

}  // namespace vantoro::TeardownReceiptSteps
