// The audio-mute journal's files: each record decoder on the bytes alone, and
// one episode written from the input's parts ("session.json", "guard.json",
// "terminal.json", "completion.json", then the snapshots from "001.json"; an
// empty part leaves its file out) read by the strict episode reader in each
// state and by the root's scan for pending sessions.
#include <string>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteCompletion.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFailure.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteSnapshot.h"
#include "native/App/audio/AudioMuteTerminal.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonReader.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/PrivateFolder.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

namespace files = AudioMuteJournalFiles;
using State = AudioMuteJournal::EpisodeState;

constexpr const char* kFixedNames[] = {"session.json", "guard.json", "terminal.json", "completion.json"};
constexpr size_t kMostSnapshots = 8;
constexpr const char* kEpisodeId = "2D4E6A8C-3F51-4C7D-AE9F-1A2B3C4D5E6F";

// The journal's own refusal, a record that does not decode, and the JSON parser's two.
template <typename Read>
void journalRefusals(Read read) {
    refusalsAllowed<AudioMuteJournalFailure, platform::DecodingError, JsonParseError, JsonRangeError>(read);
}

void decodeEach(std::string_view bytes) {
    journalRefusals([&] { files::decode<AudioMuteJournal::Session>(bytes, AudioMuteJournal::sessionKeys()); });
    journalRefusals([&] { files::decode<AudioMuteJournal::Identity>(bytes, AudioMuteJournal::identityKeys()); });
    journalRefusals([&] { files::decode<AudioMuteSnapshot>(bytes, AudioMuteJournal::snapshotKeys()); });
    journalRefusals([&] { files::decode<AudioMuteTerminal>(bytes, AudioMuteJournal::terminalKeys()); });
    journalRefusals([&] { files::decode<AudioMuteCompletion>(bytes, AudioMuteJournal::completionKeys()); });
}

// The session's own id names the episode when it is one, so the reader gets past its name check.
std::string episodeName(std::string_view session) {
    std::string name = kEpisodeId;
    refusalsAllowed<JsonParseError, JsonRangeError>([&] {
        const auto json = platform::JsonReader::parse(session);
        if (json.is_object() && json.contains("id") && json["id"].is_string() && files::canonicalId(json["id"])) {
            name = json["id"].get<std::string>();
        }
    });
    return name;
}

}  // namespace

void audioJournal(const uint8_t* data, size_t size) {
    const auto parts = partsOf(textOf(data, size));
    for (const auto part : parts) decodeEach(part);

    const PrivateFolder root;
    const auto episode = root.path() / episodeName(partAt(parts, 0));
    for (size_t index = 0; index < parts.size() && index < std::size(kFixedNames) + kMostSnapshots; ++index) {
        if (parts[index].empty()) continue;
        const bool fixed = index < std::size(kFixedNames);
        const std::string name =
            fixed ? kFixedNames[index] : files::snapshotName(static_cast<int64_t>(index - std::size(kFixedNames) + 1));
        writePrivate(episode / name, parts[index]);
    }
    for (const auto state : {State::active, State::closed, State::completed}) {
        journalRefusals([&] { AudioMuteJournal::validate(episode, std::nullopt, std::nullopt, state); });
    }
    journalRefusals([&] { AudioMuteJournal::requireNoPending(std::nullopt, root.path()); });
}

TEST(AudioJournalFuzz, ReplaysItsCorpus) { replayCorpus("audioJournal", audioJournal); }

}  // namespace vantoro::fuzz
