#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

// The write of a run's rewritten journals ("intents.json" and the desktop
// visit journals): every change replaces the whole file, under the run's
// ".writer-lock", and only while the file still holds the exact bytes this
// journal object last read or wrote. Any failure of the lock, the comparison
// or the replacement poisons the object for good.
namespace RunJournalCommit {

// One journal file of a run and how it is read back and bounded.
struct Target {
    std::filesystem::path directory;
    std::string fileName;
    size_t limit = 0;  // the largest file it may write
    std::function<std::optional<std::string>(const std::filesystem::path&)> read;
};

// What a journal object keeps between commits.
struct State {
    std::optional<std::string> persisted;  // absent before a new file's first write
    bool poisoned = false;
    platform::KeptStagingFolder staging;  // the folder its replacements are staged in, kept open between them
};

// In order: poisoned is JournalError::durability; the writer lock (poisons,
// JournalError::unsafeStorage); the file read back must equal `persisted`
// (poisons, JournalError::unresolved; a read error passes through); `encode`
// runs under the lock (its error passes through); more than `limit` bytes is
// JournalError::bound; then SecureStorage::replace (poisons on any failure).
// On success `persisted` becomes the bytes written.
void commit(const Target& target, State& state, const std::function<std::string()>& encode,
            const SecureStorage::Checkpoint& checkpoint);

}  // namespace RunJournalCommit
}  // namespace vantoro
