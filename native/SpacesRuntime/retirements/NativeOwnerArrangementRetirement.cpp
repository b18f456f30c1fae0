#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/retirements/TeardownHold.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"

namespace vantoro::NativeOwnerArrangementRetirement {
namespace {

const Pins* standIn = nullptr;

using Phase = IntentPhase;

void require(bool condition, JournalError::Case failure = JournalError::Case::invalidProof) { JournalError::require(condition, failure); }

// The journals checked for a finished history, in this order.
constexpr const char* kVisitJournals[] = {DesktopVisitJournal::kVisits, DesktopVisitJournal::kCensusVisits,
                                          DesktopVisitJournal::kSingletonVisits, DesktopVisitJournal::kRestoreVisits};

bool confirmedForward(const Intent& intent) { return intent.phase == Phase::confirmed && !intent.compatLease && !intent.reverseOf; }

bool confirmedUnrestored(const FrameIntent& frame) { return frame.phase == Phase::confirmed && !frame.restored && !frame.moveRestoreOf; }

void requirePinnedHistory(const Ledger& source, const Pins& pins) {
    requireResolved(source.format == 1 && source.run.string() == pins.journalRun && source.intents.size() == kIntentCount &&
                    source.frames && source.frames->size() == kFrameIntentCount);
    requireResolved(std::all_of(source.intents.begin(), source.intents.end(), confirmedForward));
    requireResolved(std::all_of(source.frames->begin(), source.frames->end(), confirmedUnrestored));
}

void requireFinishedVisits(const std::filesystem::path& directory, const char* name) {
    const DesktopVisitLedger ledger = DesktopVisitLedger::fromJson(platform::JsonFields::parse(ReceiptFiles::read(directory / name)));
    requireResolved(ledger.format == 1 && ledger.visits.size() <= kMaxVisits && ledger.frameRestores.size() <= kMaxFrameRestores);
    requireResolved(std::all_of(ledger.visits.begin(), ledger.visits.end(),
                                [](const DesktopVisitRecord& visit) { return visit.phase == DesktopVisitRecord::Phase::confirmed; }));
    requireResolved(std::all_of(ledger.frameRestores.begin(), ledger.frameRestores.end(), [](const auto& restore) { return restore.second; }));
    if (std::string_view(name) == DesktopVisitJournal::kRestoreVisits) {
        require(ledger.visits.empty() && ledger.frameRestores.empty() && (!ledger.continuations || ledger.continuations->empty()));
    }
}

std::set<uint32_t> frameWindowNumbers(const Ledger& source) {
    std::set<uint32_t> numbers;
    for (const auto& frame : source.frameIntents()) numbers.insert(frame.window.id);
    return numbers;
}

bool saneCoordinate(double value) { return std::isfinite(value) && std::fabs(value) < kFrameMagnitudeLimit; }

bool saneWindow(const CurrentWindow& entry) {
    const Window& window = entry.window;
    const FrameBox& frame = entry.frame;
    return window.id != 0 && window.pid >= 1 && window.processEpoch != 0 && saneCoordinate(frame.x) && saneCoordinate(frame.y) &&
           saneCoordinate(frame.width) && saneCoordinate(frame.height) && frame.width > 0 && frame.height > 0;
}

template <typename Item, typename Key>
std::vector<Item> sortedBy(std::vector<Item> items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
    return items;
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

const Pins& Pins::builtIn() {
    static const Pins pins{kPinnedRun, kPinnedJournalRun, kPinnedLedgerSHA256, kPinnedPriorEmptyVisitsSHA256, originalFiles()};
    return pins;
}

const Pins& Pins::current() { return standIn ? *standIn : builtIn(); }

Pins::ScopedOverride::ScopedOverride(Pins pins) : pins_(std::make_unique<Pins>(std::move(pins))) {
    assert(standIn == nullptr);
    standIn = pins_.get();
}

Pins::ScopedOverride::~ScopedOverride() { standIn = nullptr; }

platform::JsonFields::OrderedJson CurrentWindow::toJson() const { return platform::JsonRecord::write(*this); }

CurrentWindow CurrentWindow::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CurrentWindow>(json);
}

platform::JsonFields::OrderedJson Observation::toJson() const { return platform::JsonRecord::write(*this); }

Observation Observation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<Observation>(json);
}

platform::JsonFields::OrderedJson Receipt::toJson() const { return platform::JsonRecord::write(*this); }

Receipt Receipt::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Receipt>(json); }

std::map<std::string, std::string> fingerprints(const std::filesystem::path& directory, const Pins& pins) {
    NativeOriginalFrameReview::directoryID(directory);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    names.erase(kReceiptName);
    require(RunPaths::standardized(directory).filename() == pins.run);
    require(names == pins.files);
    std::map<std::string, std::string> digests;
    for (const auto& name : names) digests[name] = ReceiptFiles::hash(ReceiptFiles::read(directory / name));
    return digests;
}

Context context(const std::filesystem::path& directory, const Pins& pins) {
    auto digests = fingerprints(directory, pins);
    const auto pinned = [&](const char* name, const std::string& digest) {
        const auto found = digests.find(name);
        return found != digests.end() && found->second == digest;
    };
    requireResolved(!digests.empty() && pinned(DurableJournal::kFileName, pins.ledgerSHA256) &&
                    pinned(DesktopVisitJournal::kRestoreVisits, pins.priorEmptyVisitsSHA256));
    requireResolved(!TeardownHold::holds(directory));
    requireResolved(!FullscreenNavigationJournal::requiresHold(directory));
    Ledger source = NativeOriginalFrameReview::source(ReceiptFiles::read(directory / DurableJournal::kFileName));
    requirePinnedHistory(source, pins);
    for (const char* name : kVisitJournals) requireFinishedVisits(directory, name);
    // The current-closure receipts are judged against the journal as it is now.
    NativeCurrentClosureReview::receipts(directory, ReceiptFiles::read(directory / DurableJournal::kFileName));
    return Context{std::move(source), std::move(digests)};
}

void validateObservation(const Observation& observation, const Ledger& source) {
    const RawSpaceObservation& raw = observation.raw;
    raw.validated();
    require(raw.twoCompletePasses && observation.current != 0 && observation.frontPID > 0 && observation.display != 0);
    require(std::any_of(raw.spaces.begin(), raw.spaces.end(),
                        [&](const Space& space) { return space.id == observation.current && space.display == observation.display; }));
    std::set<uint32_t> present;
    for (const auto& entry : observation.windows) present.insert(entry.window.id);
    const std::set<uint32_t> absent(observation.absentIDs.begin(), observation.absentIDs.end());
    require(observation.windows.size() <= kMaxWindows && present.size() == observation.windows.size());
    require(absent.size() == observation.absentIDs.size());
    std::set<uint32_t> together = present;
    together.insert(absent.begin(), absent.end());
    require(together.size() == present.size() + absent.size() && together == frameWindowNumbers(source));
    require(std::all_of(observation.windows.begin(), observation.windows.end(), saneWindow));
    require(std::none_of(absent.begin(), absent.end(),
                         [&](uint32_t id) { return raw.allWindowIDs.count(id) || raw.firstWindowIDs.count(id); }));
}

std::string observationHash(const Observation& observation) {
    platform::JsonFields::OrderedJson windows = platform::JsonFields::OrderedJson::array();
    for (const auto& entry : sortedBy(observation.windows, [](const CurrentWindow& entry) { return entry.window.id; })) {
        windows.push_back(entry.toJson());
    }
    const platform::JsonFields::OrderedJson absent = sortedBy(observation.absentIDs, [](uint32_t id) { return id; });
    const std::map<std::string, std::string> parts = {
        {"raw", ReceiptFiles::encode(NativeClosedFrameReview::rawPin(observation.raw))},
        {"windows", ReceiptFiles::encode(windows)},
        {"absentIDs", ReceiptFiles::encode(absent)},
        {"display", std::to_string(observation.display)},
        {"current", std::to_string(observation.current)},
        {"frontPID", std::to_string(observation.frontPID)},
    };
    return ReceiptFiles::hash(ReceiptFiles::encode(platform::JsonFields::object(parts)));
}

void validateManifest(std::string_view bytes) {
    const platform::JsonFields::Json manifest = platform::JsonFields::parse(bytes);
    require(SourceManifest::hasRealmAndStringFiles(manifest) && SourceManifest::version(manifest) == kManifestVersion);
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, const Context& context, const Pins& pins) {
    require(receipt.format == 1);
    require(receipt.parentRun.string() == pins.run);
    require(receipt.parentRun == NativeOriginalFrameReview::directoryID(directory));
    require(receipt.journalRun == context.source.run);
    require(receipt.ledgerSHA256 == pins.ledgerSHA256 && receipt.priorEmptyVisitsSHA256 == pins.priorEmptyVisitsSHA256);
    require(receipt.fingerprints == context.fingerprints);
    require(receipt.reviewerSourceSHA256 == ReceiptFiles::hash(receipt.reviewerSourceManifest) &&
            receipt.reviewerSourceSHA256.size() == 64);
    require(!receipt.osBuild.empty());
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    require(receipt.decision == kDecision && receipt.historicalOutcome == kHistoricalOutcome &&
            receipt.preflightPreparationOutcome == kPreflightPreparationOutcome && receipt.currentAuthority == kCurrentAuthority);
    require(observationHash(receipt.observation) == receipt.observationSHA256);
    validateManifest(receipt.reviewerSourceManifest);
    validateObservation(receipt.observation, context.source);
}

bool completed(const std::filesystem::path& directory, const Pins& pins) {
    const auto path = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(path)) return false;
    const Receipt receipt = Receipt::fromJson(platform::JsonFields::parse(ReceiptFiles::read(path)));
    validate(receipt, directory, context(directory, pins), pins);
    return true;
}

}  // namespace vantoro::NativeOwnerArrangementRetirement
