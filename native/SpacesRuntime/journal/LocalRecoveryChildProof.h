#pragma once

#include <string>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/LocalRecoveryHistoricalReadback.h"
#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"
#include "platform/encoding/Uuid.h"

// Read-only proofs about the runs a local recovery has already touched
// (`historicalReadback` is declared beside the journal rules that use it).
// None writes a file or reads the window server; every refusal is
// JournalError::invalidProof.
namespace vantoro::LocalRecoveryChildProof {

// The review a reviewed run was settled with: the journal was opened from an
// existing file whose bytes hash to `expectedSourceSHA256`, it is settled by
// review, and its first reviewed intent `selected` carries a review of itself.
LocalUnknownReverseReview retainedReview(const DurableJournal& journal, const platform::Uuid& selected,
                                         const std::string& expectedSourceSHA256);

// Whether the child run's single move of `move` is confirmed, relinquished and
// returned clean. Throws when the journal is not that child: other bytes than
// `expectedSourceSHA256`, other intents or frame intents, another move, a
// reverse or a lease, or a dispatch that did not return both attempted and clean.
bool completed(const DurableJournal& journal, const platform::Uuid& selected, const std::string& expectedSourceSHA256,
               const FreshLocalRestoreMove& move);

}  // namespace vantoro::LocalRecoveryChildProof
