#include "native/SpacesRuntime/journal/SetupNoDispatchInspection.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::SetupNoDispatchInspection {
namespace {

constexpr int64_t kRefusedMoveError = 1000;
constexpr int64_t kBridgeVersion = 2;

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

std::optional<int64_t> value(const BridgeMoveResult& result, const char* key) {
    const auto found = result.find(key);
    if (found == result.end()) return std::nullopt;
    return found->second;
}

// The result says the bridge refused the move before anything was attempted.
void requireRefusedBeforeDispatch(const BridgeMoveResult& result, const std::optional<ReviewedLegacyBridge>& legacy) {
    require(value(result, "attempted") == 0 && value(result, "clean") == 1 && value(result, "moveError") == kRefusedMoveError);
    if (legacy) {
        require(legacy->wellFormed());
        require(result.size() == 4 && result.count("attempted") && result.count("clean") && result.count("tagError") &&
                result.count("moveError"));
        return;
    }
    require(value(result, "bridgeVersion") == kBridgeVersion && value(result, "cleanupObserved") == 0);
    const auto token = value(result, "token");
    require(token && *token >= 1 && *token <= 2147483647);
    const auto tagObserved = value(result, "tagObserved");
    require(tagObserved && (*tagObserved == 0 || *tagObserved == *token));
}

}  // namespace

SetupNoDispatchReceipt inspect(const Intent& intent, const RawSpaceObservation& observation,
                                                       const Rect& frame, int32_t compatibility, const Authority& authority,
                                                       const std::string& source,
                                                       const std::optional<ReviewedLegacyBridge>& legacy) {
    const Command& command = intent.command;
    require(command.isMove() && command.from != command.to);
    require(intent.phase == IntentPhase::effectUnknown);
    require(!intent.after && !intent.compatLease && !intent.reverseOf && intent.relinquished != true &&
            !intent.localCreateReview && !intent.localCreateAbandonment && !intent.setupNoDispatch);
    const auto& qualification = intent.moveQualification;
    require(qualification && !qualification->acceptedFrame && qualification->originalFrame.matches(frame));
    require(qualification->nativeResult && !qualification->nativeResult->empty());
    require(compatibility == 0 && authority.leaseValid);
    require(source.size() <= SetupNoDispatchReceipt::kSourceLimit && observation.twoCompletePasses);
    requireRefusedBeforeDispatch(*qualification->nativeResult, legacy);

    const Membership observed = observation.validated();
    require(observation.spaces == intent.before.spaces);
    const auto moved = observed.find(command.window);
    require(moved != observed.end() && moved->second == std::set<uint64_t>{command.from});

    std::vector<Window> missing;
    for (const auto& [window, spaces] : intent.before.membership) {
        const auto found = observed.find(window);
        if (found != observed.end()) {
            require(found->second == spaces);
            continue;
        }
        require(window != command.window && observation.firstWindowIDs.count(window.id) == 0 &&
                observation.allWindowIDs.count(window.id) == 0);
        missing.push_back(window);
    }
    std::stable_sort(missing.begin(), missing.end(), [](const Window& a, const Window& b) { return a.id < b.id; });

    SetupNoDispatchReceipt receipt;
    receipt.sourceJournal = source;
    receipt.sourceJournalSHA256 = SetupNoDispatchReceipt::digest(source);
    receipt.legacy = legacy;
    receipt.observation = observation;
    receipt.sourceFrame = FrameBox::from(frame);
    receipt.targetCompatibility = 0;
    receipt.authority = Authority{authority.generation, authority.inputEpoch, true};
    receipt.missingHistoricalWindows = std::move(missing);
    return receipt;
}

}  // namespace vantoro::SetupNoDispatchInspection
