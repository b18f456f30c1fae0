// The desktop-visit review's checks of the held parent run and of its stored
// receipt.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/CensusRetirementRun.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

constexpr size_t kMaxSpaces = 128;
constexpr size_t kMaxWindows = 512;
constexpr size_t kMaxMembership = 128;

// Characters, not bytes, of UTF-8 text.
size_t characters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Every file of the run besides its journal, its visit journal, its lock and the review receipt.
std::set<std::string> extraNames(const std::filesystem::path& directory, const std::string& filename) {
    auto names = ReceiptFiles::entryNames(directory);
    for (const std::string& known : {std::string(DurableJournal::kFileName), filename, std::string(RunWriterLock::kFileName),
                                    std::string(kReviewReceipt)}) {
        names.erase(known);
    }
    return names;
}

void requireParentVisit(const DesktopVisitLedger& ledger) {
    requireProof(ledger.format == 1 && ledger.visits.size() == 1);
    const auto& visit = ledger.visits.front();
    requireProof(visit.phase == DesktopVisitRecord::Phase::unknown && visit.from == ledger.original && visit.to != visit.from);
    requireProof(ledger.frameRestores.empty() && (!ledger.continuations || ledger.continuations->empty()));
    const auto& spaces = ledger.baseline.spaces;
    const auto on = [&](uint64_t id, bool ordinary) {
        return std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) {
            return space.id == id && space.display == ledger.display && space.ordinary == ordinary;
        });
    };
    requireProof(on(visit.from, false) && on(visit.to, true));
}

// The windows of `snapshot` that belong to `space`.
std::set<Window> windowsOn(const Snapshot& snapshot, uint64_t space) {
    std::set<Window> windows;
    for (const auto& [window, spaces] : snapshot.membership) {
        if (spaces.contains(space)) windows.insert(window);
    }
    return windows;
}

// `window` belongs to exactly {space} in `snapshot`.
bool onlyOn(const Snapshot& snapshot, const Window& window, uint64_t space) {
    const auto entry = snapshot.membership.find(window);
    return entry != snapshot.membership.end() && entry->second == std::set<uint64_t>{space};
}

bool distinctSpaceIDs(const std::vector<Space>& spaces) {
    std::set<uint64_t> ids;
    for (const auto& space : spaces) ids.insert(space.id);
    return ids.size() == spaces.size();
}

}  // namespace

std::string runName(const std::filesystem::path& directory) {
    return RunPaths::standardized(std::filesystem::absolute(directory)).filename().string();
}

ParentRun parent(const std::filesystem::path& directory, const std::string& filename) {
    requireProof(filename == DesktopVisitJournal::kSingletonVisits);
    requireProof(platform::Uuid::parse(runName(directory)).has_value());
    requireProof(ReceiptFiles::reachedWithoutLinks(directory));
    ParentRun run;
    run.visitBytes = ReceiptFiles::read(directory / filename);
    run.ledger = DesktopVisitLedger::fromJson(platform::JsonFields::parse(run.visitBytes));
    run.intentsBytes = ReceiptFiles::read(directory / DurableJournal::kFileName);
    const DurableJournal journal(directory, JournalOpening::existingOnly, RunRetirementCheck::readOnly());

    requireParentVisit(run.ledger);
    const Ledger ledger = journal.ledger();
    requireProof(ledger.intents.empty() && ledger.frameIntents().empty());

    const auto names = extraNames(directory, filename);
    requireProof(names.empty() || (names.size() == 1 && CensusRetirementRun::isBaselineName(*names.begin())));
    return run;
}

std::map<std::string, std::string> extras(const std::filesystem::path& directory) {
    std::map<std::string, std::string> hashes;
    for (const auto& name : ReceiptFiles::entryNames(directory)) {
        if (name.rfind(kCensusBaselinePrefix, 0) == 0) hashes[name] = ReceiptFiles::hash(ReceiptFiles::read(directory / name));
    }
    return hashes;
}

bool admitsObservedCurrent(const Snapshot& snapshot, uint32_t display, uint64_t current) {
    if (current == 0) return false;
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const Space& space) {
        return space.id == current && space.display == display && space.ordinary;
    });
}

bool admitsOwnerObservation(const Snapshot& history, const Snapshot& observed, const NativeFullscreenSource& source,
                            uint32_t display, uint64_t current) {
    const auto& spaces = observed.spaces;
    if (spaces.empty() || spaces.size() > kMaxSpaces || !distinctSpaceIDs(spaces)) return false;
    // A map keyed by the whole window can still hold one window number twice.
    std::set<uint32_t> numbers;
    for (const auto& [window, ids] : observed.membership) numbers.insert(window.id);
    if (observed.membership.size() > kMaxWindows || numbers.size() != observed.membership.size()) return false;
    if (current == 0 || current == source.space) return false;
    const auto any = [](const std::vector<Space>& list, auto predicate) { return std::any_of(list.begin(), list.end(), predicate); };
    if (!any(spaces, [&](const Space& space) { return space.id == current && space.display == display; })) return false;
    if (!any(history.spaces, [&](const Space& space) { return space.id == source.space && space.display == display && !space.ordinary; })) {
        return false;
    }
    const auto sourceSpaces = std::count_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == source.space; });
    if (sourceSpaces != 1 || !any(spaces, [&](const Space& space) {
            return space.id == source.space && space.display == display && !space.ordinary;
        })) {
        return false;
    }
    if (!onlyOn(history, source.window, source.space) || !onlyOn(observed, source.window, source.space)) return false;
    if (windowsOn(observed, source.space) != std::set<Window>{source.window}) return false;
    if (!std::all_of(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id != 0 && space.display == display; })) return false;
    std::set<uint64_t> ids;
    for (const auto& space : spaces) ids.insert(space.id);
    return std::all_of(observed.membership.begin(), observed.membership.end(), [&](const auto& entry) {
        const auto& [window, memberOf] = entry;
        return window.id != 0 && window.pid > 0 && window.processEpoch != 0 && memberOf.size() <= kMaxMembership &&
               std::all_of(memberOf.begin(), memberOf.end(), [&](uint64_t id) { return ids.contains(id); });
    });
}

NativeFullscreenSource sourceOf(const DesktopVisitLedger& ledger) {
    std::vector<Window> alone;
    for (const auto& [window, spaces] : ledger.baseline.membership) {
        if (spaces == std::set<uint64_t>{ledger.original}) alone.push_back(window);
    }
    requireProof(alone.size() == 1);
    return NativeFullscreenSource{alone.front(), ledger.original};
}

DesktopVisitLedger validate(const Review& review, const std::filesystem::path& directory, const std::string& filename) {
    const ParentRun run = parent(directory, filename);
    const DesktopVisitLedger& ledger = run.ledger;
    const DesktopVisitRecord& visit = ledger.visits.front();

    bool observationHolds = false;
    switch (review.format) {
    case 3:
        requireProof(review.historicalTarget == visit.to);
        requireProof(admitsOwnerObservation(ledger.baseline, review.observation, review.source, ledger.display, review.current));
        observationHolds = review.observationSHA256 == BaselinePin::hash(review.observation);
        break;
    case 2:
        requireProof(review.historicalTarget == visit.to);
        requireProof(admitsObservedCurrent(ledger.baseline, ledger.display, review.current));
        observationHolds = DesktopSelectionIdentity::unchangedContents(ledger.baseline, review.observation);
        break;
    case 1:
        requireProof(!review.historicalTarget && review.current == visit.to);
        observationHolds = DesktopSelectionIdentity::unchangedContents(ledger.baseline, review.observation);
        break;
    default: requireProof(false);
    }

    requireProof(review.parentRun.string() == runName(directory));
    requireProof(review.filename == filename);
    requireProof(review.parentExtraSHA256 == extras(directory));
    requireProof(review.historicalOutcome == "unknown" && review.remainingOldAuthority == "relinquished");
    requireProof(review.visitSHA256 == ReceiptFiles::hash(run.visitBytes) &&
                 review.intentsSHA256 == ReceiptFiles::hash(run.intentsBytes));
    requireProof(review.baselineSHA256 == BaselinePin::hash(ledger.baseline));
    requireProof(review.originalSourceSHA256 == ReceiptFiles::hash(review.originalSourceManifest));
    requireProof(review.originalSourceSHA256.size() == 64 && review.reviewerSourceSHA256.size() == 64);

    requireProof(review.source.space == ledger.original && review.source.window.processEpoch != 0);
    requireProof(review.navigationFrame.finite());
    const size_t buildLength = characters(review.osBuild);
    requireProof(buildLength >= 1 && buildLength <= 128);

    requireProof(windowsOn(ledger.baseline, ledger.original) == std::set<Window>{review.source.window});
    requireProof(onlyOn(ledger.baseline, review.source.window, ledger.original));
    requireProof(observationHolds);

    requireProof(SourceManifest::hasRealmAndStringFiles(platform::JsonFields::parse(review.originalSourceManifest)));
    return ledger;
}

}  // namespace vantoro::NativeDesktopVisitReview
