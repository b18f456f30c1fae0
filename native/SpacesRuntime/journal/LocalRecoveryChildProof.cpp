#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::LocalRecoveryChildProof {
namespace {

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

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
    require(journal.recovered());
    require(hashesTo(journal.persisted(), expectedSourceSHA256));
    require(journal.reviewedTerminal());
    const auto intents = journal.intents();
    const auto reviewed = std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) {
        return intent.id == selected && intent.phase == IntentPhase::reviewedRelinquished;
    });
    require(reviewed != intents.end() && reviewed->localReverseReview && reviewed->localReverseReview->selected == selected);
    return *reviewed->localReverseReview;
}

bool completed(const DurableJournal& journal, const platform::Uuid& selected, const std::string& expectedSourceSHA256,
               const FreshLocalRestoreMove& move) {
    require(hashesTo(journal.persisted(), expectedSourceSHA256));
    const auto intents = journal.intents();
    require(journal.frameIntents().empty() && intents.size() == 1);
    const Intent& child = intents.front();
    require(child.id == selected && !child.reverseOf && !child.compatLease);
    require(child.command == Command::move(move.window, move.from, move.to));
    require(returnedClean(child.moveDispatch));
    return child.phase == IntentPhase::confirmed && child.relinquished == true;
}

}  // namespace vantoro::LocalRecoveryChildProof
