#include "native/SpacesRuntime/NativeOwnerArrangementRetirement.h"

#include "native/SpacesRuntime/DesktopVisitJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/ReceiptFiles.h"
#include "native/SpacesRuntime/RunPaths.h"
#include "native/SpacesRuntime/RunWriterLock.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro::NativeOwnerArrangementRetirement {
namespace {

void require(bool condition, JournalError::Case failure) {
    if (!condition) throw JournalError(failure);
}

}  // namespace

const std::set<std::string>& originalFiles() {
    static const std::set<std::string> files = {
        RunWriterLock::kFileName,
        DurableJournal::kFileName,
        DesktopVisitJournal::kCensusVisits,
        DesktopVisitJournal::kRestoreVisits,
        DesktopVisitJournal::kVisits,
        DesktopVisitJournal::kSingletonVisits,
        "census-baseline-7487D342-8AB4-4AF2-B319-4487B471B6AD.json",
        "census-baseline-5ABEE4B6-92A8-4E5B-B80B-FC43220396D8.json",
        "current-closure-observed-D938FF14-EC3F-483C-B1AF-45637E50E1AD.json",
    };
    return files;
}

CurrentWindow CurrentWindow::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return CurrentWindow{Window::fromJson(required(json, "window")), FrameBox::fromJson(required(json, "frame"))};
}

Observation Observation::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    Observation out;
    out.raw = RawSpaceObservation::fromJson(required(json, "raw"));
    for (const auto& element : array(required(json, "windows"), "windows")) out.windows.push_back(CurrentWindow::fromJson(element));
    for (const auto& element : array(required(json, "absentIDs"), "absentIDs")) out.absentIDs.push_back(uint32(element));
    out.display = uint32(required(json, "display"));
    out.current = uint64(required(json, "current"));
    out.frontPID = int32(required(json, "frontPID"));
    return out;
}

Receipt Receipt::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    Receipt out;
    out.format = int64(required(json, "format"));
    out.parentRun = uuid(required(json, "parentRun"));
    out.journalRun = uuid(required(json, "journalRun"));
    out.ledgerSHA256 = string(required(json, "ledgerSHA256"));
    out.priorEmptyVisitsSHA256 = string(required(json, "priorEmptyVisitsSHA256"));
    out.fingerprints = stringMap(required(json, "fingerprints"));
    out.reviewerSourceManifest = bytes(required(json, "reviewerSourceManifest"));
    out.reviewerSourceSHA256 = string(required(json, "reviewerSourceSHA256"));
    out.osBuild = string(required(json, "osBuild"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    out.decision = string(required(json, "decision"));
    out.historicalOutcome = string(required(json, "historicalOutcome"));
    out.preflightPreparationOutcome = string(required(json, "preflightPreparationOutcome"));
    out.currentAuthority = string(required(json, "currentAuthority"));
    out.observation = Observation::fromJson(required(json, "observation"));
    out.observationSHA256 = string(required(json, "observationSHA256"));
    return out;
}

std::map<std::string, std::string> fingerprints(const std::filesystem::path& directory) {
    NativeOriginalFrameReview::directoryID(directory);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    names.erase(kReceiptName);
    require(RunPaths::standardized(directory).filename() == kPinnedRun, JournalError::Case::invalidProof);
    require(names == originalFiles(), JournalError::Case::invalidProof);
    std::map<std::string, std::string> digests;
    for (const auto& name : names) digests[name] = NativeDesktopVisitReview::hash(NativeDesktopVisitReview::read(directory / name));
    return digests;
}

std::map<std::string, std::string> context(const std::filesystem::path& directory) {
    auto digests = fingerprints(directory);
    require(!digests.empty() && digests[DurableJournal::kFileName] == kPinnedLedgerSHA256 &&
                digests[DesktopVisitJournal::kRestoreVisits] == kPinnedPriorEmptyVisitsSHA256,
            JournalError::Case::unresolved);
    ReceiptFiles::refuseUnjudged();
}

bool completed(const std::filesystem::path& directory) {
    const auto receipt = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(receipt)) return false;
    Receipt::fromJson(JsonFields::parse(NativeDesktopVisitReview::read(receipt)));
    context(directory);
    return true;
}

}  // namespace vantoro::NativeOwnerArrangementRetirement
