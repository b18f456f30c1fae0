#pragma once

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// Whether an observation still admits a reviewed reverse move.
namespace LocalRecoveryMoveProof {

// The observation's validated membership and Spaces, provided it has two
// complete passes, the move goes somewhere else, its window is on `from`
// alone and the reviewed Spaces still match; JournalError::invalidProof otherwise.
Snapshot admit(const FreshLocalRestoreMove& move, const RawSpaceObservation& observation,
               const LocalRecoverySpaceBinding& reviewedSpaces);

}  // namespace LocalRecoveryMoveProof
}  // namespace vantoro
