#pragma once

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {

// The answers of every reader of a stored run, proof, review or receipt to a
// rule it breaks: `invalidProof` for a record that proves nothing,
// `unresolved` for a history that is not finished yet.
inline void requireProof(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }
inline void requireResolved(bool condition) { JournalError::require(condition, JournalError::Case::unresolved); }

}  // namespace vantoro
