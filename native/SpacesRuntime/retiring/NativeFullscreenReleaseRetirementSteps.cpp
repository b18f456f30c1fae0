#include "native/SpacesRuntime/retiring/NativeFullscreenReleaseRetirementSteps.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/TeardownReceiptRules.h"
#include "native/SpacesRuntime/retiring/TeardownReceiptSteps.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/SignalZeroSample.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeFullscreenReleaseRetirementSteps {
namespace {

using Case = JournalError::Case;
using Teardown = NativeFullscreenTeardownJournal;
using Read = NativeFullscreenReleaseRetirement::AbsentReleaseRead;

constexpr size_t kMaximumRows = 8192;

void require(bool condition, Case failure = Case::invalidProof) { JournalError::require(condition, failure); }

double uptime() { return platform::Clock::current().uptimeSeconds(); }

// The process is gone: signal 0 finds no such process and no start time can be read.
void requireProcessGone(int32_t pid) {
    const auto signal = platform::SignalZeroSample::of(pid);
    require(signal.result == -1 && signal.error == ESRCH);
    require(VTNativeSpaceBridge::processEpoch(pid) == 0);
}

// Every window the window server knows, on screen or not: 1 to 8,192 rows,
// each numbered once with a whole number from 1 to 2^32 - 1.
std::vector<uint32_t> windowNumbers() {
    const auto list = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    require(list && list->is_array() && !list->empty() && list->size() <= kMaximumRows);
    std::vector<uint32_t> numbers;
    for (const auto& row : *list) {
        const auto number = row.is_object() ? platform::WindowInfo::number(row) : std::nullopt;
        require(number && *number > 0);
        numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    require(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end());
    return numbers;
}

std::string censusDigest(const std::vector<uint32_t>& sortedNumbers) {
    return platform::Sha256::hex(platform::JsonWriter::write(platform::JsonFields::OrderedJson(sortedNumbers)));
}

Rect viewportOf(uint32_t display) {
    const auto bounds = platform::DisplayServices::bounds(display);
    require(bounds.has_value());
    return Rect{bounds->x, bounds->y, bounds->width, bounds->height};
}

NativeFullscreenReleaseRetirement receiptOf(const std::string& journalSHA, const NativeFullscreenTeardownBinding& binding,
                                            const std::string& osBuild, const std::string& reviewerSHA, std::vector<Read> reads) {
    NativeFullscreenReleaseRetirement receipt;
    receipt.format = 1;
    receipt.originalJournalSHA256 = journalSHA;
    receipt.binding = binding;
    receipt.disposition = "reviewedRelinquished";
    receipt.historicalReleaseOutcome = "unknown";
    receipt.sourceDisposition = "absent";
    receipt.originalRunVerified = false;
    receipt.originalSourceFrameVerified = false;
    receipt.reviewerOSBuild = osBuild;
    receipt.reviewerSourceSHA256 = reviewerSHA;
    receipt.reads = std::move(reads);
    return receipt;
}

}  // namespace

Read observe(const NativeFullscreenTeardownBinding& binding, double deadline) {
    require(uptime() < deadline, Case::bound);
    requireProcessGone(binding.source.window.pid);

    const uint32_t physical = binding.physical;
    NativeMirrorRouteObservation route;
    {
        const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        route = adapter.mirrorRouteObservation();
        require(adapter.mirrorRouteObservation() == route);
    }
    require(route.online == std::set<uint32_t>{physical});
    require(route.mirrors == std::map<uint32_t, uint32_t>{{physical, 0}});
    require(route.current.size() == 1 && route.current.count(physical) == 1 && route.current.at(physical) != 0);
    const auto mode = platform::DisplayServices::currentMode(physical);
    require(mode.has_value());

    const auto numbers = windowNumbers();
    require(!std::binary_search(numbers.begin(), numbers.end(), binding.source.window.id));
    require(uptime() < deadline);

    Read read;
    read.mode =
        NativeFullscreenOriginalMode{mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight, mode->modeID};
    read.sampledAtUptime = uptime();
    read.viewport = viewportOf(physical);
    read.physical = physical;
    read.online = {physical};
    read.mirror = 0;
    read.currentSpace = route.current.at(physical);
    read.sourcePIDAbsent = true;
    read.sourceWindowAbsent = true;
    read.censusCount = static_cast<int64_t>(numbers.size());
    read.censusSHA256 = censusDigest(numbers);
    require(read.viewport == binding.viewport && read.mode == binding.mode);
    return read;
}

QCoro::Task<void> retireReleasedAbsentSource(std::filesystem::path directory, std::string originalJournalSHA256,
                                             std::string originalSourceSHA256, std::string reviewerSourceSHA256,
                                             platform::CancellationToken cancellation) {
    TeardownReceiptSteps::requireRunDirectory(directory);
    SpaceWriterLock lock;
    lock.acquire(directory, false,
                 WriterLockReviewPin{WriterLockReviewPin::Kind::retiringDisplayTeardown, originalJournalSHA256});

    require(!Teardown::read(directory / Teardown::kReleaseRetirementName), Case::recoveryOnly);
    const auto pinned = Teardown::read(directory / Teardown::kFileName);
    require(pinned && Teardown::digest(*pinned) == originalJournalSHA256, Case::recoveryOnly);
    const Teardown::Ledger ledger = Teardown::decode(*pinned);
    Teardown::requireReleaseUnknown(ledger);
    const auto& binding = ledger.binding;
    const auto host = TeardownReceiptSteps::requireHostPins(binding, originalSourceSHA256, reviewerSourceSHA256);
    TeardownReceiptRules::requireNoRecordedEffects(directory);

    auto sampling = TeardownReceiptSteps::sampleThrice([&](double deadline) { return observe(binding, deadline); }, cancellation);
    std::vector<Read> reads = co_await sampling;

    const auto receipt = receiptOf(originalJournalSHA256, binding, host.osBuild, reviewerSourceSHA256, std::move(reads));
    // One current Space throughout, and observations no further apart than
    // the receipt admits: a receipt its own validation refuses would hold the
    // run for good, so the receipt's rules are met before it exists.
    TeardownReceiptRules::requireReleaseRetirementValue(receipt, binding);
    TeardownReceiptSteps::requireJournalUnchanged(directory, *pinned, Case::invalidProof);
    TeardownReceiptSteps::requireSameReviewer(reviewerSourceSHA256);
    TeardownReceiptSteps::createReceipt(directory / Teardown::kReleaseRetirementName,
                                        platform::JsonWriter::write(receipt.toJson()));

    TeardownReceiptSteps::requireJournalUnchanged(directory, *pinned, Case::durability);
    Teardown::validateRetirement(directory, *pinned, ledger);
}

}  // namespace vantoro::NativeFullscreenReleaseRetirementSteps
