#pragma once

namespace vantoro {

// How a run journal is opened when its file is missing.
enum class JournalOpening {
    existingOnly,     // the file must exist: a missing one is JournalError::unresolved
    createIfMissing,  // a missing file is created as a new format-1 ledger
};

}  // namespace vantoro
