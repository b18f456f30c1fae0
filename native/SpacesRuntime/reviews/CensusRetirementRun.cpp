#include "native/SpacesRuntime/reviews/CensusRetirementRun.h"

#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "platform/encoding/Uuid.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::CensusRetirementRun {
namespace {

bool isPermittedJournal(const std::string& name, std::string_view receiptName) {
    return name == RunWriterLock::kFileName || name == DurableJournal::kFileName || name == DesktopVisitJournal::kCensusVisits ||
           name == receiptName;
}

}  // namespace

bool isBaselineName(const std::string& name) {
    const size_t prefix = std::string_view(kBaselinePrefix).size();
    const size_t suffix = std::string_view(kBaselineSuffix).size();
    if (name.size() < prefix + suffix) return false;
    if (name.compare(0, prefix, kBaselinePrefix) != 0 || name.compare(name.size() - suffix, suffix, kBaselineSuffix) != 0) return false;
    return platform::Uuid::parse(std::string_view(name).substr(prefix, name.size() - prefix - suffix)).has_value();
}

Journals readJournals(const std::filesystem::path& directory) {
    const std::string visits = ReceiptFiles::read(directory / DesktopVisitJournal::kCensusVisits);
    const std::string intents = ReceiptFiles::read(directory / DurableJournal::kFileName);
    Journals out;
    out.ledger = DesktopVisitLedger::fromJson(platform::JsonFields::parse(visits));
    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    const Ledger ledger = journal.ledger();
    out.intentsEmpty = ledger.intents.empty() && ledger.frameIntents().empty();
    out.visitSHA256 = ReceiptFiles::hash(visits);
    out.intentsSHA256 = ReceiptFiles::hash(intents);
    return out;
}

bool namedByUuid(const std::filesystem::path& directory) {
    return platform::Uuid::parse(RunPaths::standardized(directory).filename().string()).has_value();
}

std::map<std::string, std::string> baselineExtras(const std::filesystem::path& directory, std::string_view receiptName) {
    std::map<std::string, std::string> extras;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (isPermittedJournal(name, receiptName)) continue;
        JournalError::require(isBaselineName(name) && extras.empty(), JournalError::Case::invalidProof);
        extras[name] = ReceiptFiles::hash(ReceiptFiles::read(entry.path()));
    }
    JournalError::require(extras.size() == 1, JournalError::Case::invalidProof);
    return extras;
}

bool originalManifestAdmitted(std::string_view bytes) { return SourceManifest::hasRealmAndStringFiles(platform::JsonFields::parse(bytes)); }

}  // namespace vantoro::CensusRetirementRun
