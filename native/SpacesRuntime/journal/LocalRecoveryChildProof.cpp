#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::LocalRecoveryChildProof {
namespace {

bool hashesTo(const std::optional<std::string>& bytes, const std::string& pin) {
    return bytes && platform::Sha256::hex(*bytes) == pin;
}

bool returnedClean(const std::optional<MoveDispatchTelemetry>& dispatch) {
    if (!dispatch || dispatch->stage != MoveDispatchTelemetry::Stage::returned || !dispatch->result) return false;
    const auto& result = *dispatch->result;
    const auto one = [&](const char* key) {
        const auto found = result.find(key);
        return found != result.end() && found->second == 1;
    };
    return one("attempted") && one("clean");
}

}  // namespace

LocalUnknownReverseReview retainedReview(const DurableJournal& journal, const platform::Uuid& selected,
                                         const std::string& expectedSourceSHA256) {
    requireProof(journal.recovered());
    requireProof(hashesTo(journal.persisted(), expectedSourceSHA256));
    requireProof(journal.reviewedTerminal());
    const auto intents = journal.intents();
    const auto reviewed = std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) {
        return intent.id == selected && intent.phase == IntentPhase::reviewedRelinquished;
    });
    requireProof(reviewed != intents.end() && reviewed->localReverseReview && reviewed->localReverseReview->selected == selected);
    return *reviewed->localReverseReview;
}

bool completed(const DurableJournal& journal, const platform::Uuid& selected, const std::string& expectedSourceSHA256,
               const FreshLocalRestoreMove& move) {
    requireProof(hashesTo(journal.persisted(), expectedSourceSHA256));
    const auto intents = journal.intents();
    requireProof(journal.frameIntents().empty() && intents.size() == 1);
    const Intent& child = intents.front();
    requireProof(child.id == selected && !child.reverseOf && !child.compatLease);
    requireProof(child.command == Command::move(move.window, move.from, move.to));
    requireProof(returnedClean(child.moveDispatch));
    return child.phase == IntentPhase::confirmed && child.relinquished == true;
}

}  // namespace vantoro::LocalRecoveryChildProof
