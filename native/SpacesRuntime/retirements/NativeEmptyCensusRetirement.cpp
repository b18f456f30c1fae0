#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"

#include <algorithm>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/CensusRetirementRun.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro::NativeEmptyCensusRetirement {
namespace {

// Named by a UUID, reached without a link, and private to this user.
void requireRealRunDirectory(const std::filesystem::path& directory) {
    JournalError::require(CensusRetirementRun::namedByUuid(directory), JournalError::Case::unsafeStorage);
    const std::filesystem::path standard = RunPaths::standardized(std::filesystem::absolute(directory));
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(standard, error);
    JournalError::require(!error && RunPaths::standardized(resolved) == standard, JournalError::Case::unsafeStorage);
    const auto status = SecureStorage::statNoFollow(standard);
    JournalError::require(status && SecureStorage::isPrivateDirectory(*status), JournalError::Case::unsafeStorage);
}

bool hasSpace(const Snapshot& snapshot, uint64_t id, uint32_t display) {
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                       [&](const Space& space) { return space.id == id && space.display == display; });
}

bool isUnarmedCensus(const DesktopVisitLedger& ledger) {
    return ledger.format == 1 && ledger.visits.empty() && ledger.frameRestores.empty() &&
           (!ledger.continuations || ledger.continuations->empty());
}

const char* preparationOutcome(int64_t format) { return format == 1 ? kOriginalCurrentOutcome : kCurrentStateOutcome; }

}  // namespace

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Receipt>(json); }

bool missionControlClosed(const MissionControlNumericReport& report) {
    if (report.dockCount != 1 || report.truncated || report.childrenError != 0) return false;
    return std::all_of(report.nodes.begin(), report.nodes.end(), [](const MissionControlNumericNode& node) {
        return (node.identifierError == 0 || node.identifierError == kNoValue) &&
               node.identifier != MissionControlNumericReport::kMissionControl;
    });
}

std::filesystem::path directoryForRun(std::string_view run) {
    const auto id = platform::Uuid::parse(run);
    requireProof(id && id->string() == run);
    return RunPaths::root() / std::string(run);
}

Context context(const std::filesystem::path& directory) {
    requireRealRunDirectory(directory);
    CensusRetirementRun::Journals journals = CensusRetirementRun::readJournals(directory);
    const DesktopVisitLedger& ledger = journals.ledger;
    requireProof(isUnarmedCensus(ledger) && journals.intentsEmpty);
    requireProof(hasSpace(ledger.baseline, ledger.original, ledger.display));
    requireProof(ledger.baseline.spaces.size() <= kMaxBaselineSpaces && ledger.baseline.membership.size() <= kMaxBaselineWindows);
    auto extras = CensusRetirementRun::baselineExtras(directory, kReceiptName);
    return Context{std::move(journals.ledger), std::move(journals.visitSHA256), std::move(journals.intentsSHA256), std::move(extras)};
}

void validate(const Receipt& receipt, const std::filesystem::path& directory) {
    const Context run = context(directory);
    const bool manifestAdmitted = CensusRetirementRun::originalManifestAdmitted(receipt.originalSourceManifest);
    requireProof(receipt.format == 1 || receipt.format == 2);
    requireProof(receipt.parentRun.string() == RunPaths::standardized(directory).filename().string());
    requireProof(receipt.ledgerSHA256 == run.ledgerSHA256 && receipt.intentsSHA256 == run.intentsSHA256);
    requireProof(receipt.baselineSHA256 == BaselinePin::hash(run.ledger.baseline));
    requireProof(receipt.extrasSHA256 == run.extras);
    requireProof(receipt.originalSourceSHA256 == ReceiptFiles::hash(receipt.originalSourceManifest));
    requireProof(manifestAdmitted);
    requireProof(receipt.reviewerSourceSHA256.size() == 64);
    requireProof(!receipt.osBuild.empty());
    requireProof(receipt.historicalOutcome == kHistoricalOutcome && receipt.remainingAuthority == kRemainingAuthority);
    requireProof(receipt.preparationOutcome == preparationOutcome(receipt.format));
    requireProof(receipt.missionControlClosed);
    requireProof(DesktopSelectionIdentity::unchangedContents(receipt.observation, receipt.observation));
    requireProof(hasSpace(receipt.observation, receipt.current, run.ledger.display));
    if (receipt.format == 1) {
        requireProof(receipt.current == run.ledger.original);
        requireProof(DesktopSelectionIdentity::unchangedContents(run.ledger.baseline, receipt.observation));
    }
    requireProof(receipt.observationSHA256 == BaselinePin::hash(receipt.observation));
    requireProof(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
}

bool completed(const std::filesystem::path& directory) {
    const auto path = directory / kReceiptName;
    if (!ReceiptFiles::existsFollowingLinks(path)) return false;
    validate(Receipt::fromJson(platform::JsonFields::parse(ReceiptFiles::read(path))), directory);
    return true;
}

}  // namespace vantoro::NativeEmptyCensusRetirement
