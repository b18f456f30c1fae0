#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"

#include <unistd.h>

#include <cstdio>

#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;

CapCutRefreshBinding bindingFor(const CapCutRefreshTarget& target, int64_t generation, const std::string& id) {
    CapCutRefreshBinding binding;
    binding.format = CapCutRefreshJournal::kFormat;
    binding.minimumReader = CapCutRefreshJournal::kMinimumReader;
    binding.id = id;
    binding.pid = ::getpid();
    binding.birth = NativeSpacesSession::diagnosticProcessEpoch(::getpid());
    binding.generation = generation;
    binding.target = target.identity;
    binding.originalFullscreen = target.originalFullscreen;
    binding.frame = target.originalFrame;
    return binding;
}

std::string eventFileName(int64_t sequence, const std::string& phase) {
    if (phase == CapCutRefreshJournal::kCompletePhase) return CapCutRefreshJournal::kCompleteName;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02lld-", static_cast<long long>(sequence));
    return prefix + phase + ".json";
}

}  // namespace

const std::set<std::string>& CapCutRefreshJournal::phases() {
    static const std::set<std::string> table = {"prepared",
                                                "exit-armed",
                                                "exit-observed",
                                                "enter-armed",
                                                "enter-observed",
                                                "leave-armed",
                                                "leave-observed",
                                                "owner-windowed",
                                                "owner-navigated",
                                                "restore-fullscreen-armed",
                                                "restore-fullscreen-observed",
                                                "restore-frame-armed",
                                                "restore-frame-observed",
                                                kCompletePhase};
    return table;
}

std::filesystem::path CapCutRefreshJournal::root() { return platform::Directories::applicationSupport() / kRootName; }

CapCutRefreshJournal::CapCutRefreshJournal(const CapCutRefreshTarget& target, int64_t generation,
                                           const std::optional<std::filesystem::path>& root) {
    const std::filesystem::path base = root.value_or(CapCutRefreshJournal::root());
    requireNoPending(base);
    CapCutJournalFiles::createDirectory(base);
    const std::string id = platform::Uuid::random().string();
    directory_ = base / id;
    CapCutJournalFiles::createDirectory(directory_);
    binding_ = bindingFor(target, generation, id);
    CapCutJournalFiles::write(binding_, directory_ / kBindingName);
}

void CapCutRefreshJournal::record(const std::string& phase, std::optional<bool> fullscreen,
                                  const SecureStorage::Checkpoint& checkpoint) {
    CapCutRefreshFailure::require(!complete_ && phases().contains(phase) && sequence_ < kEventLimit, Case::held);
    const CapCutRefreshEvent event{kFormat, kMinimumReader, binding_.id, sequence_ + 1, phase, fullscreen};
    CapCutJournalFiles::write(event, directory_ / eventFileName(event.sequence, phase), checkpoint);
    sequence_ = event.sequence;
    if (phase == kCompletePhase) complete_ = true;
}

}  // namespace vantoro
