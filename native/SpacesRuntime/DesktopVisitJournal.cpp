#include "native/SpacesRuntime/DesktopVisitJournal.h"

#include <algorithm>

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/SecureStorage.h"

namespace vantoro {
namespace {

constexpr SecureStorage::ReadPolicy kVisitRead{DesktopVisitJournal::kReadLimit, 4096, JournalError::Case::bound,
                                               JournalError::Case::bound, false};

bool holdsByItsRecords(const DesktopVisitLedger& ledger, bool includeFrames) {
    const bool unknownVisit = std::any_of(ledger.visits.begin(), ledger.visits.end(), [](const DesktopVisitRecord& visit) {
        return visit.phase == DesktopVisitRecord::Phase::unknown;
    });
    if (unknownVisit) return true;
    if (!includeFrames) return false;
    return std::any_of(ledger.frameRestores.begin(), ledger.frameRestores.end(), [](const auto& restore) { return !restore.second; });
}

}  // namespace

bool DesktopVisitJournal::isJournalName(std::string_view name) {
    return std::find(kFileNames.begin(), kFileNames.end(), name) != kFileNames.end();
}

bool DesktopVisitJournal::requiresForwardHold(const std::filesystem::path& directory) {
    if (NativeOwnerArrangementRetirement::completed(directory)) return false;
    NativeClosedFrameReview::validateIfPresent(directory);
    if (NativePartialFrameRestoreReview::requiresHold(directory)) return true;
    NativeCensusReturnRetirement::completed(directory);
    return std::any_of(kFileNames.begin(), kFileNames.end(),
                       [&](const char* name) { return requiresForwardHold(directory, name, true); });
}

bool DesktopVisitJournal::requiresForwardHold(const std::filesystem::path& directory, const std::string& filename,
                                              bool includeFrames) {
    const auto bytes = read(directory / filename);
    if (!bytes) return false;
    if (filename == kSingletonVisits && NativeDesktopVisitReview::completedRetirement(directory, filename)) return false;
    if (filename == kCensusVisits && NativeCensusReturnRetirement::completed(directory)) return false;
    const DesktopVisitLedger ledger = decode(*bytes);
    if (filename == kCensusVisits && ledger.visits.empty()) return !NativeEmptyCensusRetirement::completed(directory);
    return holdsByItsRecords(ledger, includeFrames);
}

bool DesktopVisitJournal::navigationRequiresHold(const std::filesystem::path& directory, const std::string& filename) {
    if (!isJournalName(filename)) throw JournalError(JournalError::Case::invalidProof);
    if (NativeOwnerArrangementRetirement::completed(directory)) return false;
    return requiresForwardHold(directory, filename, false);
}

std::optional<std::string> DesktopVisitJournal::read(const std::filesystem::path& file) { return SecureStorage::read(file, kVisitRead); }

DesktopVisitLedger DesktopVisitJournal::decode(std::string_view bytes) {
    DesktopVisitLedger ledger = DesktopVisitLedger::fromJson(JsonFields::parse(bytes));
    if (ledger.format != 1 || ledger.visits.size() > kMaxVisits || ledger.frameRestores.size() > kMaxFrameRestores) {
        throw JournalError(JournalError::Case::corrupt);
    }
    return ledger;
}

}  // namespace vantoro
