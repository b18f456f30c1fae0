#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::NativeConfirmedFrameReview {
namespace {

namespace Original = NativeOriginalFrameReview;
using Case = JournalError::Case;

constexpr size_t kMaxFrameIntents = 128;
constexpr size_t kMaxIntents = 256;

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

template <typename Records>
bool distinctIDs(const Records& records) {
    std::set<platform::Uuid> ids;
    for (const auto& record : records) ids.insert(record.id);
    return ids.size() == records.size();
}

Receipt decode(const std::string& bytes) { return Receipt::fromJson(platform::JsonFields::parse(bytes)); }

// The window's only Space in the observation is `current`, an ordinary one.
void requireObservedOn(const Snapshot& observation, const Window& window, uint64_t current) {
    const auto member = observation.membership.find(window);
    require(member != observation.membership.end() && member->second == std::set<uint64_t>{current});
    require(std::any_of(observation.spaces.begin(), observation.spaces.end(),
                        [&](const Space& space) { return space.id == current && space.ordinary; }));
}

}  // namespace

std::filesystem::path receiptPath(const std::filesystem::path& directory, const platform::Uuid& id) {
    return directory / (std::string(kReceiptPrefix) + id.string() + ".json");
}

FrameIntent selected(const Ledger& source, const platform::Uuid& id) {
    const auto& frames = source.frameIntents();
    require(source.format == 1 || source.format == 2);
    require(frames.size() <= kMaxFrameIntents && distinctIDs(frames));
    require(source.intents.size() <= kMaxIntents && distinctIDs(source.intents));
    require(std::all_of(source.intents.begin(), source.intents.end(),
                        [](const Intent& intent) { return intent.phase == IntentPhase::confirmed && !intent.compatLease; }));
    require(std::all_of(frames.begin(), frames.end(),
                        [](const FrameIntent& frame) { return frame.phase == IntentPhase::confirmed; }));
    const auto found = std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& frame) { return frame.id == id; });
    require(found != frames.end());
    require(!found->restored && !found->moveRestoreOf);
    require(found->original.finite() && found->requested.finite() && found->applied && found->applied->finite());
    const Window& window = found->window;
    require(window.id != 0 && window.pid > 0 && window.processEpoch != 0);
    return *found;
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current) {
    const Ledger pinned = Original::source(receipt.sourceLedger);
    const FrameIntent frame = selected(pinned, receipt.frameID);
    require(receipt.format == 1);
    require(receipt.parentRun == Original::directoryID(directory));
    require(receipt.journalRun == pinned.run);
    require(ReceiptFiles::hash(receipt.sourceLedger) == receipt.sourceLedgerSHA256);
    require(receipt.reviewerSourceSHA256.size() == 64);
    require(ReceiptFiles::hash(receipt.originalSourceManifest) == receipt.originalSourceSHA256);
    require(!receipt.osBuild.empty());
    require(receipt.historicalOutcome == kHistoricalOutcome && receipt.disposition == kDisposition);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    require(receipt.current == frame.space);
    requireObservedOn(receipt.observation, frame.window, receipt.current);
    require(receipt.observedFrame.finite());
    require(BaselinePin::hash(receipt.observation) == receipt.observationSHA256);
    require(!frame.applied || receipt.observedFrame != *frame.applied);
    require(SourceManifest::hasRealmAndStringFiles(platform::JsonFields::parse(receipt.originalSourceManifest)));
    Original::lineage(pinned, current, receipt.frameID);
}

std::vector<Receipt> receipts(const std::filesystem::path& directory, std::string_view currentLedger) {
    const auto files = NativeCurrentClosureReview::receiptFiles(directory);
    const Ledger current = Original::source(currentLedger);
    std::vector<Receipt> accepted;
    for (const auto& [name, bytes] : files) {
        if (!startsWith(name, kReceiptPrefix)) continue;
        Receipt receipt = decode(bytes);
        require(name == receiptPath({}, receipt.frameID).filename().string());
        const bool repeated = std::any_of(accepted.begin(), accepted.end(),
                                          [&](const Receipt& earlier) { return earlier.frameID == receipt.frameID; });
        require(!repeated);
        validate(receipt, directory, current);
        accepted.push_back(std::move(receipt));
    }
    return accepted;
}

std::vector<FrameIntent> overlay(const std::filesystem::path& directory, std::string_view currentLedger,
                                 std::vector<FrameIntent> frames) {
    std::set<platform::Uuid> reviewed;
    for (const Receipt& receipt : receipts(directory, currentLedger)) reviewed.insert(receipt.frameID);
    for (const auto& id : reviewed) {
        require(std::any_of(frames.begin(), frames.end(), [&](const FrameIntent& frame) { return frame.id == id; }));
    }
    std::erase_if(frames, [&](const FrameIntent& frame) { return reviewed.count(frame.id) != 0; });
    return frames;
}

platform::JsonFields::Json windowListRows() {
    auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    require(rows && rows->is_array());
    require(std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); }));
    return std::move(*rows);
}

void requireListedExactly(const platform::JsonFields::Json& rows, const Window& window, const FrameBox& frame) {
    std::vector<const nlohmann::json*> listed;
    for (const auto& row : rows) {
        if (platform::WindowInfo::number(row) == window.id) listed.push_back(&row);
    }
    require(VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch && listed.size() == 1);
    const nlohmann::json& row = *listed.front();
    require(platform::WindowInfo::ownerPid(row) == window.pid && platform::WindowInfo::layer(row) == 0);
    const auto bounds = platform::WindowInfo::bounds(row);
    require(bounds.has_value() && FrameBox::from(Rect{bounds->x, bounds->y, bounds->width, bounds->height}) == frame);
}

void rawProof(const Snapshot& snapshot, const std::map<Window, FrameBox>& frames) {
    const RawSpaceObservation raw = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).rawObservation({});
    Membership membership = raw.validated();
    std::erase_if(membership, [](const auto& entry) { return entry.second.empty(); });
    require(raw.spaces == snapshot.spaces && membership == snapshot.membership);
    const auto rows = windowListRows();
    for (const auto& [window, frame] : frames) requireListedExactly(rows, window, frame);
}

}  // namespace vantoro::NativeConfirmedFrameReview
