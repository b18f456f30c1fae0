#include "native/SpacesRuntime/fullscreen/TeardownReceiptRules.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::TeardownReceiptRules {
namespace {

constexpr int64_t kMaxCensus = 8192;

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

void requireAbsentReleaseReads(const NativeFullscreenReleaseRetirement& receipt, const NativeFullscreenTeardownBinding& binding) {
    require(receipt.reads.size() == kReads);
    const NativeFullscreenReleaseRetirement::AbsentReleaseRead* previous = nullptr;
    for (const auto& read : receipt.reads) {
        require(std::isfinite(read.sampledAtUptime) && read.sampledAtUptime > 0 && read.physical == binding.physical &&
                read.online == std::vector<uint32_t>{read.physical} && read.mirror == 0 && read.currentSpace != 0 &&
                read.viewport == binding.viewport && read.mode == binding.mode && read.sourcePIDAbsent &&
                read.sourceWindowAbsent && read.censusCount >= 1 && read.censusCount <= kMaxCensus &&
                platform::Sha256::isDigest(read.censusSHA256));
        if (previous) {
            require(previous->sampledAtUptime < read.sampledAtUptime &&
                    read.sampledAtUptime - previous->sampledAtUptime <= kMaxReadSpacing &&
                    previous->currentSpace == read.currentSpace);
        }
        previous = &read;
    }
}

}  // namespace

void requireReleaseRetirementValue(const NativeFullscreenReleaseRetirement& receipt,
                                   const NativeFullscreenTeardownBinding& binding) {
    require(receipt.format == 1);
    require(receipt.disposition == "reviewedRelinquished" && receipt.historicalReleaseOutcome == "unknown" &&
            receipt.sourceDisposition == "absent");
    require(!receipt.originalRunVerified && !receipt.originalSourceFrameVerified);
    require(receipt.reviewerOSBuild == binding.osBuild && platform::Sha256::isDigest(receipt.reviewerSourceSHA256));
    requireAbsentReleaseReads(receipt, binding);
}

void requireNoRecordedEffects(const std::filesystem::path& directory) {
    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    const auto recorded = journal.ledger();
    require(recorded.intents.empty() && recorded.frameIntents().empty());
}

}  // namespace vantoro::TeardownReceiptRules
