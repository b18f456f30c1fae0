#include "native/SpacesRuntime/journal/RunJournalCommit.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"

#include <utility>

namespace vantoro::RunJournalCommit {

void commit(const Target& target, State& state, const std::function<std::string()>& encode,
            const SecureStorage::Checkpoint& checkpoint) {
    if (state.poisoned) throw JournalError(JournalError::Case::durability);
    std::optional<RunWriterLock> lock;
    try {
        lock.emplace(target.directory);
    } catch (const JournalError&) {
        state.poisoned = true;
        throw;
    }
    if (target.read(target.directory / target.fileName) != state.persisted) {
        state.poisoned = true;
        throw JournalError(JournalError::Case::unresolved);
    }
    std::string bytes = encode();
    if (bytes.size() > target.limit) throw JournalError(JournalError::Case::bound);
    try {
        SecureStorage::replace(target.directory / target.fileName, bytes, state.staging, checkpoint);
    } catch (...) {
        state.poisoned = true;
        throw;
    }
    state.persisted = std::move(bytes);
}

}  // namespace vantoro::RunJournalCommit
