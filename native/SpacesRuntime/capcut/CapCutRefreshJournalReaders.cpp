#include <sys/stat.h>

#include <cerrno>
#include <regex>

#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"
#include "native/SpacesRuntime/capcut/CapCutLedgerFields.h"
#include "native/SpacesRuntime/capcut/CapCutRecoveryTerms.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshEvent.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/encoding/Uuid.h"

// The readers that decide from the stored files alone whether a refresh is
// settled, and the acceptance of a review's recovery.
namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;
namespace Fields = CapCutLedgerFields;
using Journal = CapCutRefreshJournal;
using Fields::kLedgerName;
using Fields::kRetirementName;

// Whether `path` exists, without following a final link; `storage` when it cannot be examined.
bool present(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return true;
    CapCutRefreshFailure::require(errno == ENOENT, Case::storage);
    return false;
}

std::vector<std::string> entryNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    return names;
}

bool completeSettles(const std::filesystem::path& directory, const CapCutRefreshBinding& binding) {
    const auto complete = CapCutJournalFiles::read<CapCutRefreshEvent>(directory / Journal::kCompleteName);
    return complete.format == Journal::kFormat && complete.minimumReader == binding.minimumReader && complete.id == binding.id &&
           complete.phase == Journal::kCompletePhase && complete.sequence > 0;
}

void requireSettled(const std::filesystem::path& directory, const std::string& name) {
    CapCutRefreshFailure::require(platform::Uuid::parse(name).has_value(), Case::held);
    CapCutJournalFiles::privateDirectory(directory);
    const auto binding = CapCutJournalFiles::read<CapCutRefreshBinding>(directory / Journal::kBindingName);
    CapCutRefreshFailure::require(
        binding.format == Journal::kFormat &&
            (binding.minimumReader == Journal::kMinimumReader || binding.minimumReader == Journal::kEarlierReader) &&
            binding.id == name,
        Case::held);
    if (present(directory / Journal::kCompleteName)) {
        CapCutRefreshFailure::require(completeSettles(directory, binding), Case::held);
        return;
    }
    Journal::validateRecovery(directory, name);
}

bool requiredWindow(const CapCutRefreshRecovery& recovery) {
    const auto& window = recovery.preservedWindow;
    return window && window->space != 0 && window->frame.width > 0 && window->frame.height > 0;
}

std::set<std::string> namesOf(const Journal::Pins& pins) {
    std::set<std::string> names;
    for (const auto& [name, digest] : pins) names.insert(name);
    return names;
}

void validateUnowned(const std::filesystem::path& directory, const std::string& id, const CapCutRefreshRecovery& recovery,
                     const CapCutRefreshBinding& binding) {
    const auto& terms = CapCutRecoveryTerms::unownedPreDisplayExit;
    CapCutRefreshFailure::require(
        recovery.diagnosticRun && requiredWindow(recovery) && recovery.format == Journal::kFormat && recovery.id == id &&
            recovery.nativeID == "no-owned-display" && recovery.nativeLedgerSHA256 == "none-at-or-after-exit" &&
            recovery.disposition == terms.disposition && recovery.historicalOutcome == Journal::kHistoricalOutcome,
        Case::held);
    CapCutRefreshFailure::require(Journal::originalPins(directory) == recovery.pins, Case::held);
    const std::string failure = Journal::diagnosticFailure(*recovery.diagnosticRun, binding);
    CapCutRefreshFailure::require(CapCutJournalFiles::sha(failure) == recovery.nativeRetirementSHA256, Case::held);
    CapCutRefreshFailure::require(Journal::unownedPreDisplayEventsValid(directory, binding, recovery.pins, failure), Case::held);
}

// The ledger generation of an owned display that this refresh's application prepared.
int64_t ownedGeneration(const Fields::Json& ledger, const CapCutRefreshBinding& binding) {
    const auto& owned = Fields::object(Fields::object(ledger, "ownedDisplay"), "binding");
    CapCutRefreshFailure::require(
        Fields::int32(owned, "ownerPID") == binding.pid && Fields::uint64(owned, "ownerBirth") == binding.birth, Case::held);
    return Fields::int64(owned, "generation");
}

bool eventsAgreeWithLedger(const std::filesystem::path& directory, const CapCutRefreshBinding& binding, const Journal::Pins& pins,
                           int64_t reader, int64_t generation) {
    if (reader == CapCutRecoveryTerms::preDisplayExit.minimumReader) {
        return Journal::preDisplayEventsValid(directory, binding, pins, generation);
    }
    if (reader == CapCutRecoveryTerms::preDisplayRestoration.minimumReader) {
        return Journal::preDisplayRestorationEventsValid(directory, binding, pins, generation);
    }
    return generation == binding.generation;
}

void validateByTerms(const CapCutRefreshRecovery& recovery, const std::filesystem::path& native, const Fields::Json& ledger) {
    const auto* terms = CapCutRecoveryTerms::of(recovery.minimumReader);
    const bool written = terms && terms != &CapCutRecoveryTerms::unownedPreDisplayExit;
    CapCutRefreshFailure::require(written && recovery.disposition == terms->disposition, Case::held);
    if (terms == &CapCutRecoveryTerms::observedOriginal) {
        const auto retirement = CapCutJournalFiles::boundedBytes(native / kRetirementName);
        CapCutRefreshFailure::require(
            CapCutJournalFiles::sha(retirement) == recovery.nativeRetirementSHA256 && !recovery.preservedWindow, Case::held);
        return;
    }
    CapCutRefreshFailure::require(recovery.nativeRetirementSHA256 == terms->retirementWord && requiredWindow(recovery),
                                  Case::held);
    Fields::object(Fields::object(ledger, "ownedDisplay"), "released");
}

void validateOwned(const std::filesystem::path& directory, const std::string& id, const CapCutRefreshRecovery& recovery,
                   const CapCutRefreshBinding& binding) {
    const auto native = Journal::nativeDirectory(recovery.nativeID);
    const std::string ledgerBytes = CapCutJournalFiles::boundedBytes(native / kLedgerName);
    const auto ledger = Fields::parseObject(ledgerBytes);
    const int64_t generation = ownedGeneration(ledger, binding);
    const auto pins = Journal::originalPins(directory);
    CapCutRefreshFailure::require(eventsAgreeWithLedger(directory, binding, pins, recovery.minimumReader, generation),
                                  Case::held);
    CapCutRefreshFailure::require(recovery.format == Journal::kFormat && recovery.id == id && pins == recovery.pins &&
                                      CapCutJournalFiles::sha(ledgerBytes) == recovery.nativeLedgerSHA256 &&
                                      recovery.historicalOutcome == Journal::kHistoricalOutcome,
                                  Case::held);
    validateByTerms(recovery, native, ledger);
}

// The events of a pre-display stage: file, sequence, phase and attached state.
struct ExpectedEvent {
    const char* file;
    int64_t sequence;
    const char* phase;
    bool fullscreen;
};

const std::vector<ExpectedEvent> kExitEvents = {{"01-prepared.json", 1, "prepared", true},
                                                {"02-exit-armed.json", 2, "exit-armed", false}};
const std::vector<ExpectedEvent> kRestorationEvents = {{"01-prepared.json", 1, "prepared", true},
                                                       {"02-exit-armed.json", 2, "exit-armed", false},
                                                       {"03-exit-observed.json", 3, "exit-observed", false},
                                                       {"04-restore-fullscreen-armed.json", 4, "restore-fullscreen-armed", true}};

bool pinnedExactly(const Journal::Pins& pins, const std::vector<ExpectedEvent>& events) {
    std::set<std::string> expected{Journal::kBindingName};
    for (const auto& event : events) expected.insert(event.file);
    return namesOf(pins) == expected;
}

bool matches(const CapCutRefreshEvent& event, const ExpectedEvent& expected, const CapCutRefreshBinding& binding) {
    return event.format == Journal::kFormat && event.minimumReader == binding.minimumReader && event.id == binding.id &&
           event.sequence == expected.sequence && event.phase == expected.phase && event.fullscreen == expected.fullscreen;
}

// The events as stored, all read before any is compared (a missing one is `held`).
bool eventsStored(const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                  const std::vector<ExpectedEvent>& events) {
    std::vector<CapCutRefreshEvent> stored;
    for (const auto& expected : events) stored.push_back(CapCutJournalFiles::read<CapCutRefreshEvent>(directory / expected.file));
    for (size_t index = 0; index < events.size(); ++index) {
        if (!matches(stored[index], events[index], binding)) return false;
    }
    return true;
}

bool stageEventsValid(const std::filesystem::path& directory, const CapCutRefreshBinding& binding, const Journal::Pins& pins,
                      int64_t previousGeneration, const std::vector<ExpectedEvent>& events) {
    const bool noLater = Journal::noLaterOwnedDisplay(binding);
    if (!binding.originalFullscreen || previousGeneration <= 0 || previousGeneration >= binding.generation || !noLater)
        return false;
    if (!pinnedExactly(pins, events)) return false;
    return eventsStored(directory, binding, events);
}

bool ownerPermits(const Fields::Json& state, int32_t ownerPID, uint64_t ownerBirth, int64_t generation) {
    if (!state.is_object() || !state.contains("format") || !state.at("format").is_number()) return false;
    if (!state.contains("ownedDisplay") || state.at("ownedDisplay").is_null()) return true;
    const auto& owned = state.at("ownedDisplay");
    if (!owned.is_object() || !owned.contains("binding") || !owned.at("binding").is_object()) return false;
    const auto& binding = owned.at("binding");
    for (const char* key : {"ownerPID", "ownerBirth", "generation"}) {
        if (!Fields::positiveNumber(binding, key)) return false;
    }
    return !Fields::numberEquals(binding, "ownerPID", ownerPID) || !Fields::numberEquals(binding, "ownerBirth", ownerBirth) ||
           binding.at("generation") < Fields::Json(generation);
}

const Fields::Json& primaryOf(const Fields::Json& failure) {
    static const Fields::Json none;
    return failure.is_object() && failure.contains("primary") && failure.at("primary").is_object() ? failure.at("primary") : none;
}

}  // namespace

void CapCutRefreshJournal::requireNoPending(const std::optional<std::filesystem::path>& root) {
    const std::filesystem::path base = root.value_or(CapCutRefreshJournal::root());
    if (!present(base)) return;
    CapCutJournalFiles::privateDirectory(base);
    for (const auto& name : entryNames(base)) requireSettled(base / name, name);
}

bool CapCutRefreshJournal::requiresConservativeCapture() {
    const auto base = root();
    if (!present(base)) return false;
    CapCutJournalFiles::privateDirectory(base);
    for (const auto& name : entryNames(base)) {
        CapCutRefreshFailure::require(CapCutJournalFiles::canonicalId(name), Case::held);
        const auto directory = base / name;
        CapCutJournalFiles::privateDirectory(directory);
        if (!present(directory / kRecoveryName)) continue;
        const auto recovery = CapCutJournalFiles::read<CapCutRefreshRecovery>(directory / kRecoveryName);
        const int64_t reader = recovery.minimumReader;
        if (reader != CapCutRecoveryTerms::preDisplayExit.minimumReader &&
            reader != CapCutRecoveryTerms::unownedPreDisplayExit.minimumReader &&
            reader != CapCutRecoveryTerms::preDisplayRestoration.minimumReader) {
            continue;
        }
        validateRecovery(directory, name);
        const auto binding = CapCutJournalFiles::read<CapCutRefreshBinding>(directory / kBindingName);
        if (NativeSpacesSession::diagnosticProcessEpoch(binding.target.pid) == binding.target.birth) return true;
    }
    return false;
}

void CapCutRefreshJournal::validateRecovery(const std::filesystem::path& directory, const std::string& id) {
    const auto recovery = CapCutJournalFiles::read<CapCutRefreshRecovery>(directory / kRecoveryName);
    const auto binding = CapCutJournalFiles::read<CapCutRefreshBinding>(directory / kBindingName);
    if (recovery.minimumReader == CapCutRecoveryTerms::unownedPreDisplayExit.minimumReader) {
        validateUnowned(directory, id, recovery, binding);
    } else {
        validateOwned(directory, id, recovery, binding);
    }
}

CapCutRefreshJournal::Pins CapCutRefreshJournal::originalPins(const std::filesystem::path& directory) {
    static const std::regex eventName("^[0-9]{2}-[a-z-]+\\.json$");
    Pins pins;
    for (const auto& name : entryNames(directory)) {
        if (name == kRecoveryName) continue;
        CapCutRefreshFailure::require(name == kBindingName || std::regex_match(name, eventName), Case::held);
        pins[name] = CapCutJournalFiles::sha(CapCutJournalFiles::boundedBytes(directory / name));
    }
    CapCutRefreshFailure::require(
        pins.size() >= 2 && pins.size() <= static_cast<size_t>(kEventLimit) && pins.contains(kBindingName), Case::held);
    return pins;
}

std::filesystem::path CapCutRefreshJournal::nativeDirectory(const std::string& id) {
    CapCutRefreshFailure::require(CapCutJournalFiles::canonicalId(id), Case::held);
    const auto directory = RunPaths::rootLocation() / id;
    CapCutJournalFiles::privateDirectory(directory);
    return directory;
}

bool CapCutRefreshJournal::noLaterOwnedDisplay(const CapCutRefreshBinding& binding) {
    constexpr size_t kRunLimit = 4096;
    const auto runs = RunPaths::rootLocation();
    CapCutJournalFiles::privateDirectory(runs);
    const auto names = entryNames(runs);
    CapCutRefreshFailure::require(names.size() <= kRunLimit, Case::held);
    std::vector<Json> states;
    for (const auto& name : names) {
        if (name == RunPaths::kEffectLockName) continue;
        CapCutRefreshFailure::require(CapCutJournalFiles::canonicalId(name), Case::held);
        CapCutJournalFiles::privateDirectory(runs / name);
        states.push_back(Fields::parseObject(CapCutJournalFiles::boundedBytes(runs / name / kLedgerName)));
    }
    return permitsPreDisplayTimeline(states, binding.pid, binding.birth, binding.generation);
}

bool CapCutRefreshJournal::permitsPreDisplayTimeline(const std::vector<Json>& states, int32_t ownerPID, uint64_t ownerBirth,
                                                     int64_t generation) {
    if (ownerPID <= 0 || ownerBirth == 0 || generation <= 0) return false;
    for (const auto& state : states) {
        if (!ownerPermits(state, ownerPID, ownerBirth, generation)) return false;
    }
    return true;
}

bool CapCutRefreshJournal::preDisplayEventsValid(const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                                                 const Pins& pins, int64_t previousGeneration) {
    return stageEventsValid(directory, binding, pins, previousGeneration, kExitEvents);
}

bool CapCutRefreshJournal::preDisplayRestorationEventsValid(const std::filesystem::path& directory,
                                                            const CapCutRefreshBinding& binding, const Pins& pins,
                                                            int64_t previousGeneration) {
    return stageEventsValid(directory, binding, pins, previousGeneration, kRestorationEvents);
}

std::string CapCutRefreshJournal::diagnosticFailure(const std::string& run, const CapCutRefreshBinding& binding) {
    const std::string prefix = "run-";
    const std::string suffix = "-generation-" + std::to_string(binding.generation);
    const bool shaped = run.size() > prefix.size() + suffix.size() && run.starts_with(prefix) && run.ends_with(suffix);
    CapCutRefreshFailure::require(
        shaped && CapCutJournalFiles::canonicalId(run.substr(prefix.size(), run.size() - prefix.size() - suffix.size())),
        Case::held);
    const auto failures = root().parent_path() / "VantoroNumericFailures";
    CapCutJournalFiles::privateDirectory(failures);
    CapCutJournalFiles::privateDirectory(failures / run);
    const std::string file =
        "failure-" + std::to_string(binding.pid) + "-" + std::to_string(binding.generation) + "-primary.json";
    return CapCutJournalFiles::boundedBytes(failures / run / file);
}

bool CapCutRefreshJournal::acceptsUnownedPreDisplay(bool originalFullscreen, int64_t generation,
                                                    const std::set<std::string>& pins, bool newerNativeGeneration,
                                                    const Json& failure) {
    std::set<std::string> exit{kBindingName};
    for (const auto& event : kExitEvents) exit.insert(event.file);
    if (!originalFullscreen || generation <= 0 || newerNativeGeneration || pins != exit) return false;
    if (!Fields::numberEquals(failure, "format", 1)) return false;
    const auto& primary = primaryOf(failure);
    const std::pair<const char*, Json> fixed[] = {
        {"generation", generation},  {"stage", 2}, {"surface", 0}, {"capcutUncertain", 1},
        {"capcutPendingDesired", 0}, {"mirror", 0}};
    for (const auto& [key, expected] : fixed) {
        if (!Fields::numberEquals(primary, key, expected)) return false;
    }
    for (const char* key : {"physical", "mode", "width", "height", "pixelWidth", "pixelHeight"}) {
        if (!Fields::positiveNumber(primary, key)) return false;
    }
    return true;
}

bool CapCutRefreshJournal::unownedPreDisplayEventsValid(const std::filesystem::path& directory,
                                                        const CapCutRefreshBinding& binding, const Pins& pins,
                                                        std::string_view failure) {
    const Json parsed = platform::JsonFields::parse(failure);
    if (!parsed.is_object()) return false;
    const bool noLater = noLaterOwnedDisplay(binding);
    if (!acceptsUnownedPreDisplay(binding.originalFullscreen, binding.generation, namesOf(pins), !noLater, parsed)) return false;
    return eventsStored(directory, binding, kExitEvents);
}

}  // namespace vantoro
