#include <algorithm>
#include <regex>

#include "native/App/audio/AudioMuteCompletion.h"
#include "native/App/audio/AudioMuteHistory.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteJournalHeld.h"
#include "native/App/audio/AudioMuteSnapshot.h"
#include "native/App/audio/AudioMuteTerminal.h"

namespace vantoro {
namespace {

namespace files = AudioMuteJournalFiles;

std::vector<std::string> snapshotNames(const std::vector<std::string>& listing) {
    static const std::regex pattern("^[0-9]{3}\\.json$");
    std::vector<std::string> found;
    for (const auto& name : listing) {
        if (std::regex_match(name, pattern)) found.push_back(name);
    }
    return found;
}

// The exact listing an episode in `state` with these snapshots must have.
std::vector<std::string> expectedListing(const std::vector<std::string>& snapshots, AudioMuteJournal::EpisodeState state) {
    std::vector<std::string> expected = snapshots;
    expected.insert(expected.end(), {"session.json", "guard.json"});
    if (state != AudioMuteJournal::EpisodeState::active) expected.push_back("terminal.json");
    if (state == AudioMuteJournal::EpisodeState::completed) expected.push_back("completion.json");
    std::ranges::sort(expected);
    return expected;
}

struct ReadSnapshots {
    std::vector<std::vector<AudioMuteRecord>> history;
    AudioMuteSnapshot last;
    std::string lastBytes;
};

ReadSnapshots readSnapshots(const std::filesystem::path& episode, const std::vector<std::string>& names,
                            const AudioMuteSession& session, const AudioMuteIdentity& identity) {
    ReadSnapshots read;
    for (size_t index = 0; index < names.size(); ++index) {
        const std::string bytes = files::read(episode / names[index], files::snapshotReadLimit);
        auto snapshot = files::decode<AudioMuteSnapshot>(bytes, AudioMuteJournal::snapshotKeys());
        requireHeld(snapshot.format == 1 && snapshot.minimumReader == 92 && snapshot.session == session.id &&
                        snapshot.guardIdentity == identity && snapshot.sequence == static_cast<int64_t>(index + 1) &&
                        snapshot.event.size() <= AudioMuteJournal::maximumEventBytes,
                    "snapshot does not belong to its episode");
        requireHeld(index + 1 == names.size() || snapshot.event != AudioMuteJournal::closingEvent,
                    "closing snapshot before the last");
        read.history.push_back(snapshot.records);
        read.last = std::move(snapshot);
        read.lastBytes = bytes;
    }
    return read;
}

std::string requireClosed(const std::filesystem::path& episode, const AudioMuteSession& session,
                          const AudioMuteIdentity& identity, const std::string& lastName, const ReadSnapshots& snapshots) {
    const std::string bytes = files::read(episode / "terminal.json", files::recordReadLimit);
    const auto terminal = files::decode<AudioMuteTerminal>(bytes, AudioMuteJournal::terminalKeys());
    requireHeld(terminal.format == 1 && terminal.minimumReader == 92 && terminal.session == session.id &&
                    terminal.guardIdentity == identity && terminal.lastFile == lastName &&
                    terminal.lastSHA256 == files::hash(snapshots.lastBytes),
                "terminal record does not name the last snapshot");
    requireHeld(snapshots.last.event == AudioMuteJournal::closingEvent &&
                    std::ranges::all_of(snapshots.last.records, &AudioMuteRecord::settledCleanly),
                "closed episode is not settled cleanly");
    return files::hash(bytes);
}

void requireActiveSnapshot(const ReadSnapshots& snapshots) {
    const auto& records = snapshots.last.records;
    requireHeld(
        snapshots.last.event != AudioMuteJournal::closingEvent && !records.empty() &&
            std::ranges::all_of(records, [](const auto& record) { return record.phase == AudioMuteRecord::Phase::muted; }),
        "open episode does not show every device muted");
}

void requireCompleted(const std::filesystem::path& episode, const AudioMuteSession& session, const AudioMuteIdentity& identity,
                      const std::string& terminalDigest) {
    const std::string bytes = files::read(episode / "completion.json", files::recordReadLimit);
    const auto completion = files::decode<AudioMuteCompletion>(bytes, AudioMuteJournal::completionKeys());
    requireHeld(completion.format == 1 && completion.minimumReader == 92 && completion.session == session.id &&
                    completion.guardIdentity == identity && completion.parentPID == session.parentPID &&
                    completion.parentBirth == session.parentBirth && completion.status == 0 &&
                    completion.terminalSHA256 == terminalDigest,
                "completion record does not acknowledge the closed episode");
}

}  // namespace

AudioMuteJournal::Validated AudioMuteJournal::validate(const std::filesystem::path& episode,
                                                       const std::optional<Session>& expected,
                                                       const std::optional<Identity>& identity, EpisodeState state) {
    files::directory(episode);
    const auto listing = files::names(episode, files::episodeNameLimit);
    const auto session = files::decode<Session>(files::read(episode / "session.json", files::recordReadLimit), sessionKeys());
    const auto stored = files::decode<Identity>(files::read(episode / "guard.json", files::recordReadLimit), identityKeys());
    requireHeld(session.valid() && session.id == episode.filename().string() && (!expected || session == *expected),
                "session record");
    requireHeld(stored.pid > 1 && stored.birth != 0 && (!identity || stored == *identity), "guard identity");
    const auto snapshots = snapshotNames(listing);
    requireHeld(!snapshots.empty() && snapshots.size() <= static_cast<size_t>(maximumSnapshots), "snapshot count");
    requireHeld(listing == expectedListing(snapshots, state), "episode files");
    for (size_t index = 0; index < snapshots.size(); ++index) {
        requireHeld(snapshots[index] == files::snapshotName(static_cast<int64_t>(index + 1)), "snapshot numbering");
    }
    const auto read = readSnapshots(episode, snapshots, session, stored);
    requireHeld(AudioMuteHistory::valid(read.history), "device history");
    std::string terminalDigest;
    if (state == EpisodeState::active) {
        requireActiveSnapshot(read);
    } else {
        terminalDigest = requireClosed(episode, session, stored, snapshots.back(), read);
    }
    if (state == EpisodeState::completed) requireCompleted(episode, session, stored, terminalDigest);
    files::directory(episode);
    requireHeld(files::names(episode, files::episodeNameLimit) == listing, "episode changed while validated");
    return {session, stored, terminalDigest};
}

}  // namespace vantoro
