// The launch-time self-repair: the display mode and the mutes a crash left
// behind, then the archive of every held record.

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <utility>

#include "native/App/audio/AudioHardwareOutput.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteTargetCensus.h"
#include "native/App/repair/RecordFile.h"
#include "native/App/repair/RecordInteger.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/encoding/JsonReader.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/AudioHardware.h"
#include "platform/mac/RunningApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro::SelfRepair {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kDisplayTries = 10;
constexpr std::chrono::milliseconds kDisplayRetryPause{300};
// A run journal is far smaller; a larger file is not read.
constexpr size_t kIntentsReadLimit = 64 * 1024 * 1024;

bool anotherInstanceRuns() {
    const auto bundle = platform::BundleInfo::main();
    const auto apps = platform::RunningApplication::withBundleIdentifier(bundle ? bundle->identifier : "");
    return std::any_of(apps.begin(), apps.end(), [](const auto& app) { return app.pid != ::getpid(); });
}

std::optional<json> parsedFile(const fs::path& file, size_t limit) {
    const auto bytes = readRecordFile(file, limit);
    if (!bytes) return std::nullopt;
    try {
        return platform::JsonReader::parse(*bytes);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json* objectMember(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

const json* numberMember(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_number() ? value : nullptr;
}

// The member under `key` when it is an `Integer`; nothing for any other value or none.
template <typename Integer>
std::optional<Integer> integerMember(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? recordInteger<Integer>(*value) : std::nullopt;
}

// The run journal's owned-display record, read loosely.
std::optional<OriginalDisplay> recordedDisplay(const fs::path& record) {
    const auto ledger = parsedFile(record / "intents.json", kIntentsReadLimit);
    if (!ledger || !ledger->is_object()) return std::nullopt;
    const json* owned = objectMember(*ledger, "ownedDisplay");
    const json* binding = owned ? objectMember(*owned, "binding") : nullptr;
    const auto physical = binding ? integerMember<uint32_t>(*binding, "physical") : std::nullopt;
    const json* mode = binding ? objectMember(*binding, "mode") : nullptr;
    if (!physical || !mode) return std::nullopt;
    OriginalDisplay display;
    display.physical = *physical;
    const std::pair<const char*, int64_t*> sizes[] = {{"width", &display.width},
                                                      {"height", &display.height},
                                                      {"pixelWidth", &display.pixelWidth},
                                                      {"pixelHeight", &display.pixelHeight}};
    for (const auto& [key, field] : sizes) {
        const auto value = integerMember<int64_t>(*mode, key);
        if (!value || *value <= 0) return std::nullopt;
        *field = *value;
    }
    if (const json* identity = objectMember(*binding, "recoveryIdentity")) {
        const json* uuid = member(*identity, "physicalUUID");
        if (uuid && uuid->is_string()) display.physicalUUID = uuid->get<std::string>();
    }
    return display;
}

bool restoreDisplayWithRetries(const OriginalDisplay& display) {
    for (int attempt = 0; attempt < kDisplayTries; ++attempt) {
        if (restoreDisplay(display)) return true;
        platform::Clock::current().block(kDisplayRetryPause);
    }
    return false;
}

// The device now carrying the recorded UID among the current defaults, else the recorded id.
uint32_t currentDevice(const AudioMuteTarget& recorded) {
    const auto census =
        AudioMuteTargetCensus::complete({AudioHardwareOutput::output(platform::AudioHardware::kDefaultOutputDevice),
                                         AudioHardwareOutput::output(platform::AudioHardware::kDefaultSystemOutputDevice)});
    const auto found =
        std::find_if(census.begin(), census.end(), [&](const AudioMuteTarget& target) { return target.uid == recorded.uid; });
    return found == census.end() ? recorded.id : found->id;
}

void restoreMutes(const std::vector<fs::path>& held) {
    std::vector<fs::path> sessions;
    for (const auto& record : held) {
        if (record.parent_path().filename() == audioGuardName) sessions.push_back(record);
    }
    for (const auto& mute : originalMutes(sessions)) {
        // The write itself refuses a device that no longer carries the UID.
        AudioHardwareOutput::setMute({currentDevice(mute.target), mute.target.uid}, mute.original);
    }
}

std::chrono::system_clock::time_point wallNow() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(platform::Clock::current().wallMilliseconds()));
}

// The newest snapshot's name: exactly three digits and ".json".
std::optional<std::string> newestSnapshot(const fs::path& session) {
    static const std::regex snapshotName("[0-9]{3}\\.json");
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(session, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (std::regex_match(name, snapshotName)) names.push_back(name);
    }
    if (error || names.empty()) return std::nullopt;
    return *std::max_element(names.begin(), names.end());
}

bool closedCleanly(const fs::path& session) {
    try {
        AudioMuteJournal::validate(session, std::nullopt, std::nullopt, AudioMuteJournal::EpisodeState::closed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The application writes the completion only after its guard ended cleanly,
// so the outputs were given back even when the file does not validate; an
// old snapshot's values written now could flip a mute the owner has changed since.
bool completionWritten(const fs::path& session) { return recordExists(session / "completion.json"); }

std::optional<OriginalMute> originalMute(const json& record) {
    const json* target = objectMember(record, "target");
    const auto id = target ? integerMember<uint32_t>(*target, "id") : std::nullopt;
    const json* uid = target ? member(*target, "uid") : nullptr;
    const json* original = numberMember(record, "original");
    if (!id || !uid || !uid->is_string() || !original) return std::nullopt;
    const double value = original->get<double>();
    if (value != 0 && value != 1) return std::nullopt;
    return OriginalMute{{*id, uid->get<std::string>()}, static_cast<uint32_t>(value)};
}

}  // namespace

LaunchOutcome repairAtLaunch() {
    if (anotherInstanceRuns()) return AnotherInstance{};
    const fs::path support = platform::Directories::applicationSupport();
    const auto held = heldRecords(support);
    auto defaults = platform::UserDefaults::standard();
    defaults.remove(relaunchKey);
    defaults.synchronize();
    if (held.empty()) return NothingHeld{};
    Result result;
    if (const auto display = originalDisplay(held)) result.displayRestored = restoreDisplayWithRetries(*display);
    restoreMutes(held);
    try {
        if (archive(held, support, wallNow())) result.archived = static_cast<int64_t>(held.size());
    } catch (const std::exception&) {
        // What could not move stays held where it was, for the next check to see.
        result.archived = 0;
    }
    return result;
}

std::optional<Result> runAtLaunch() {
    auto outcome = repairAtLaunch();
    if (auto* result = std::get_if<Result>(&outcome)) return *result;
    return std::nullopt;
}

std::optional<fs::file_time_type> mtime(const fs::path& record) {
    std::error_code error;
    const auto time = fs::last_write_time(record, error);
    if (error) return std::nullopt;
    return time;
}

std::optional<OriginalDisplay> originalDisplay(const std::vector<fs::path>& records) {
    std::vector<std::pair<fs::file_time_type, fs::path>> dated;
    for (const auto& record : records) dated.emplace_back(mtime(record).value_or(fs::file_time_type::min()), record);
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [time, record] : dated) {
        if (auto display = recordedDisplay(record)) return display;
    }
    return std::nullopt;
}

std::vector<OriginalMute> originalMutes(const std::vector<fs::path>& sessions) {
    std::vector<OriginalMute> mutes;
    for (const auto& session : sessions) {
        if (closedCleanly(session) || completionWritten(session)) continue;
        const auto newest = newestSnapshot(session);
        if (!newest) continue;
        const auto snapshot = parsedFile(session / *newest, AudioMuteJournalFiles::snapshotReadLimit);
        const json* records = snapshot && snapshot->is_object() ? member(*snapshot, "records") : nullptr;
        if (!records || !records->is_array() ||
            !std::all_of(records->begin(), records->end(), [](const json& record) { return record.is_object(); })) {
            continue;
        }
        for (const auto& record : *records) {
            if (auto mute = originalMute(record)) mutes.push_back(std::move(*mute));
        }
    }
    return mutes;
}

}  // namespace vantoro::SelfRepair
