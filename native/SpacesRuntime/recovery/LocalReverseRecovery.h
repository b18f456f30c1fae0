#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildRequest.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildResult.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildRetirementResult.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecoveryResult.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/encoding/Uuid.h"

// The operator's way out of a run held by a reverse move of unknown effect,
// and of the recovery children that did not finish. Main thread only. Every
// refusal is thrown (JournalError, NativeSpaceFailure, or the error of an
// operation they call); what was recorded before it stays, and nothing is
// ever retried or replayed.
namespace vantoro::LocalReverseRecovery {

using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;

// Reviews the held run `run` (pinned by `expectedSourceSHA256`) once, then
// puts back every reviewed window still exactly where the review saw it,
// each in a child run of its own, keeping every decision in the run's
// progress ledger so that no move is issued twice across invocations.
QCoro::Task<LocalReverseRecoveryResult> run(platform::Uuid run, platform::Uuid selected, std::string expectedSourceSHA256,
                                            LocalAuthority localAuthority, platform::CancellationToken cancellation = {});

// Proves from one observation, without any move, that a child's move took
// effect; confirms and relinquishes it and marks it completed in the ledger.
QCoro::Task<LocalRecoveryChildResult> reconcileChild(LocalRecoveryChildRequest request, LocalAuthority localAuthority,
                                                     platform::CancellationToken cancellation = {});

// Retires a child whose move may or may not have reached the window server,
// without any move: its outcome is recorded as unknown and the ledger frees
// the move for a new child.
QCoro::Task<LocalRecoveryChildRetirementResult> retireChild(LocalRecoveryChildRequest request, LocalAuthority localAuthority,
                                                            platform::CancellationToken cancellation = {});

}  // namespace vantoro::LocalReverseRecovery
