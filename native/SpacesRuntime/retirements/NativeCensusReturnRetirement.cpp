#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/CensusRetirementRun.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro::NativeCensusReturnRetirement {
namespace {

using Phase = DesktopVisitRecord::Phase;

std::set<uint64_t> censusDesktops(const DesktopVisitLedger& ledger) {
    std::set<uint64_t> desktops;
    for (const auto& space : ledger.baseline.spaces) {
        if (space.display == ledger.display && space.ordinary) desktops.insert(space.id);
    }
    return desktops;
}

bool hasSpace(const std::vector<Space>& spaces, uint64_t id, uint32_t display) {
    return std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id && space.display == display; });
}

// Out from the original Space once through every census desktop, each visit
// starting where the last one ended, and back, only the return unknown.
bool isUnreturnedCensus(const DesktopVisitLedger& ledger, const std::set<uint64_t>& desktops) {
    const auto& visits = ledger.visits;
    if (desktops.empty() || visits.size() != desktops.size() + 1 || visits.size() > kMaxVisits) return false;
    const bool originalIsFullscreen = std::any_of(ledger.baseline.spaces.begin(), ledger.baseline.spaces.end(), [&](const Space& space) {
        return space.id == ledger.original && space.display == ledger.display && !space.ordinary;
    });
    if (!originalIsFullscreen) return false;
    if (visits.back().phase != Phase::unknown || visits.back().to != ledger.original) return false;
    std::set<uint64_t> visited;
    for (size_t index = 0; index + 1 < visits.size(); ++index) visited.insert(visits[index].to);
    if (visited != desktops) return false;
    for (size_t index = 0; index + 1 < visits.size(); ++index) {
        if (visits[index].phase != Phase::confirmed) return false;
    }
    if (visits.front().from != ledger.original) return false;
    for (size_t index = 1; index < visits.size(); ++index) {
        if (visits[index].from != visits[index - 1].to) return false;
    }
    return true;
}

// The windows of `from` that `other` does not hold.
std::set<Window> missingFrom(const Membership& from, const Membership& other) {
    std::set<Window> missing;
    for (const auto& [window, spaces] : from) {
        if (!other.count(window)) missing.insert(window);
    }
    return missing;
}

bool exactlyOnce(const std::vector<Window>& listed, const std::set<Window>& expected) {
    const std::set<Window> unique(listed.begin(), listed.end());
    return unique.size() == listed.size() && unique == expected;
}

bool aloneOn(const Membership& membership, const Window& window, uint64_t space) {
    const auto found = membership.find(window);
    return found != membership.end() && found->second == std::set<uint64_t>{space};
}

bool noWindowMoved(const Membership& baseline, const Membership& observed) {
    return std::all_of(observed.begin(), observed.end(), [&](const auto& entry) {
        const auto before = baseline.find(entry.first);
        return before == baseline.end() || before->second == entry.second;
    });
}

bool hasWindowNumber(const Membership& membership, uint32_t id) {
    return std::any_of(membership.begin(), membership.end(), [&](const auto& entry) { return entry.first.id == id; });
}

bool admissibleAdded(const Window& window, const Snapshot& observed, const Membership& baseline) {
    if (window.id == 0 || window.pid < 1 || window.processEpoch == 0) return false;
    const auto& spaces = observed.membership.at(window);
    if (spaces.empty()) return false;
    const bool onObservedSpaces = std::all_of(spaces.begin(), spaces.end(), [&](uint64_t id) { return observed.firstSpace(id) != nullptr; });
    return onObservedSpaces && !hasWindowNumber(baseline, window.id);
}

bool distinctWindowNumbers(const Membership& membership) {
    std::set<uint32_t> numbers;
    for (const auto& [window, spaces] : membership) {
        if (!numbers.insert(window.id).second) return false;
    }
    return true;
}

// Not ordinary and not the original Space, on any display.
bool isForeignSpecial(const DesktopVisitLedger& ledger, uint64_t id) {
    return std::any_of(ledger.baseline.spaces.begin(), ledger.baseline.spaces.end(),
                       [&](const Space& space) { return space.id == id && !space.ordinary && space.id != ledger.original; });
}

bool admissibleRemoved(const std::vector<Window>& removed, const DesktopVisitLedger& ledger, const Window& source) {
    return std::all_of(removed.begin(), removed.end(), [&](const Window& window) {
        const auto& spaces = ledger.baseline.membership.at(window);
        return window != source && spaces.size() == 1 && isForeignSpecial(ledger, *spaces.begin()) &&
               window.pid == removed.front().pid && window.processEpoch == removed.front().processEpoch;
    });
}

}  // namespace

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Receipt>(json); }

Context context(const std::filesystem::path& directory) {
    CensusRetirementRun::Journals journals = CensusRetirementRun::readJournals(directory);
    const DesktopVisitLedger& ledger = journals.ledger;
    const std::set<uint64_t> desktops = censusDesktops(ledger);
    requireProof(CensusRetirementRun::namedByUuid(directory));
    requireProof(ledger.format == 1 && ledger.frameRestores.empty() && (!ledger.continuations || ledger.continuations->empty()));
    requireProof(journals.intentsEmpty);
    requireProof(isUnreturnedCensus(ledger, desktops));
    auto extras = CensusRetirementRun::baselineExtras(directory, kReceiptName);
    return Context{std::move(journals.ledger), std::move(journals.visitSHA256), std::move(journals.intentsSHA256), std::move(extras)};
}

bool admits(const DesktopVisitLedger& ledger, const Snapshot& observed, uint64_t current, const NativeFullscreenSource& source,
            const std::vector<Window>& removed, const std::vector<Window>& added) {
    const Membership& baseline = ledger.baseline.membership;
    if (!DesktopSelectionIdentity::sameDescriptors(ledger.baseline.spaces, observed.spaces)) return false;
    if (current == 0 || !hasSpace(observed.spaces, current, ledger.display)) return false;
    if (source.space != ledger.original) return false;
    if (!aloneOn(baseline, source.window, source.space) || !aloneOn(observed.membership, source.window, source.space)) return false;
    if (!noWindowMoved(baseline, observed.membership)) return false;
    if (!exactlyOnce(added, missingFrom(observed.membership, baseline)) || added.size() > kMaxAdded ||
        observed.membership.size() > kMaxObservedWindows) {
        return false;
    }
    if (!std::all_of(added.begin(), added.end(), [&](const Window& window) { return admissibleAdded(window, observed, baseline); })) return false;
    if (!exactlyOnce(removed, missingFrom(baseline, observed.membership))) return false;
    if (!distinctWindowNumbers(observed.membership)) return false;
    if (removed.size() > kMaxRemoved) return false;
    return admissibleRemoved(removed, ledger, source.window);
}

void validate(const Receipt& receipt, const std::filesystem::path& directory) {
    const Context run = context(directory);
    requireProof(receipt.format == kFormat);
    requireProof(receipt.parentRun.string() == RunPaths::standardized(directory).filename().string());
    requireProof(receipt.visitSHA256 == run.visitSHA256 && receipt.intentsSHA256 == run.intentsSHA256);
    requireProof(receipt.extrasSHA256 == run.extras);
    requireProof(receipt.baselineSHA256 == BaselinePin::hash(run.ledger.baseline));
    requireProof(receipt.originalSourceSHA256 == ReceiptFiles::hash(receipt.originalSourceManifest));
    requireProof(receipt.reviewerSourceSHA256.size() == 64);
    requireProof(!receipt.osBuild.empty());
    requireProof(receipt.historicalOutcome == kHistoricalOutcome && receipt.remainingOldAuthority == kRemainingOldAuthority);
    requireProof(receipt.removedProcessBundle == kRemovedProcessBundle &&
                 receipt.removedProcessExecutable == kRemovedProcessExecutable);
    requireProof(admits(run.ledger, receipt.observation, receipt.current, receipt.source, receipt.removed,
                        receipt.added.value_or(std::vector<Window>{})));
    requireProof(receipt.observationSHA256 == BaselinePin::hash(receipt.observation));
    requireProof(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    requireProof(CensusRetirementRun::originalManifestAdmitted(receipt.originalSourceManifest));
}

bool completed(const std::filesystem::path& directory) {
    const auto path = directory / kReceiptName;
    if (!ReceiptFiles::existsFollowingLinks(path)) return false;
    validate(Receipt::fromJson(platform::JsonFields::parse(ReceiptFiles::read(path))), directory);
    return true;
}

}  // namespace vantoro::NativeCensusReturnRetirement
