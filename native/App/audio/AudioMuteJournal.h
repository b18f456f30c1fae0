#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native/App/audio/AudioMuteIdentity.h"
#include "native/App/audio/AudioMuteJournalFailure.h"
#include "native/App/audio/AudioMuteRecord.h"
#include "native/App/audio/AudioMuteSession.h"

namespace vantoro {

// The write-once journal of the local audio guard: one episode directory per
// session under "VantoroAudioGuard", holding "session.json", "guard.json",
// numbered snapshots, "terminal.json" and "completion.json", each written
// once and never changed or removed by the journal. The statics are the
// application's side (preparing sessions, the admission checks, the strict
// reader of an episode); an instance is the guard's writer of one episode.
// Refusals are AudioMuteJournalFailure; platform errors pass on.
class AudioMuteJournal {
public:
    using Session = AudioMuteSession;
    using Identity = AudioMuteIdentity;
    using Failure = AudioMuteJournalFailure;

    // What validate() proved of an episode.
    struct Validated {
        Session session;
        Identity identity;
        // The digest of "terminal.json"; empty for an episode not closed.
        std::string terminalDigest;
    };

    // The state an episode must be in to pass validate().
    enum class EpisodeState { active, closed, completed };

    static const std::set<std::string>& sessionKeys();
    static const std::set<std::string>& identityKeys();
    static const std::set<std::string>& snapshotKeys();
    static const std::set<std::string>& terminalKeys();
    static const std::set<std::string>& completionKeys();

    // The event of an episode's closing snapshot.
    static constexpr const char* closingEvent = "responsibility-closed";

    // The strict reader of one episode directory: exactly the files of
    // `state`, every record canonical and linked to the session and guard
    // (`expected` and `identity` when given), snapshots numbered from 1
    // without gaps, a valid device history, an active episode's last snapshot
    // all "muted", a closed one's all settled cleanly, and a listing that did
    // not change meanwhile.
    static Validated validate(const std::filesystem::path& episode, const std::optional<Session>& expected,
                              const std::optional<Identity>& identity, EpisodeState state);

    // Application side: under the root's ".lock", and only when no other
    // session is pending, creates a new episode for a guard of this process.
    static Session prepare();
    // Creates the episode directory of a valid `session` with its "session.json".
    static Session prepareSession(const Session& session, const std::filesystem::path& root);
    // Succeeds when every session under the root (but `excluding`) is
    // completed; a root that does not exist holds nothing.
    static void requireNoPending(const std::optional<std::string>& excluding);
    static void requireNoPending(const std::optional<std::string>& excluding, const std::filesystem::path& root);
    // The episodes of the guard `identity` of the parent named by `session`,
    // in root-listing order; every other episode under the root must be completed.
    static std::vector<std::pair<Session, std::filesystem::path>> episodes(const Session& session, const Identity& identity,
                                                                           const std::filesystem::path& root);
    // The guard's mute is in force: its episodes are valid, none completed,
    // exactly one open and active.
    static void requireActive(const Session& session, const Identity& identity);
    static void requireActive(const Session& session, const Identity& identity, const std::filesystem::path& root);
    // Every episode of the guard is closed; writes the missing "completion.json"s.
    static void completeEpisodes(const Session& session, const Identity& identity, const std::filesystem::path& root);

    // Guard side: takes the episode prepared for this process by its parent
    // (writes "guard.json").
    explicit AudioMuteJournal(const std::string& childSessionID);

    // Writes the next snapshot with `event` and `records` (at most 16 records,
    // an event of at most 64 bytes, at most 128 snapshots). A failed write or
    // read-back poisons the writer.
    void append(const std::string& event, const std::vector<AudioMuteRecord>& records);
    // Closes the episode with records all settled cleanly: the closing
    // snapshot, then "terminal.json", then validates it closed.
    void finish(const std::vector<AudioMuteRecord>& records);
    // After a confirmed close, a further episode of the same guard and parent.
    AudioMuteJournal nextEpisode() const;
    AudioMuteJournal nextEpisode(const std::filesystem::path& root) const;

    const Session& session() const { return session_; }
    const Identity& identity() const { return identity_; }
    const std::filesystem::path& path() const { return path_; }
    int64_t sequence() const { return sequence_; }
    bool terminalConfirmed() const { return terminalConfirmed_; }

    static constexpr int64_t maximumSnapshots = 128;
    static constexpr size_t maximumEventBytes = 64;

private:
    AudioMuteJournal(Session session, Identity identity, std::filesystem::path path);

    Session session_;
    Identity identity_;
    std::filesystem::path path_;
    int64_t sequence_ = 0;
    std::string lastFile_;
    std::string lastSHA_;
    bool poisoned_ = false;
    bool finished_ = false;
    bool terminalConfirmed_ = false;
};

}  // namespace vantoro
