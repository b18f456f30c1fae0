// The records the launch-time self-repair reads loosely, written from the
// input's parts into a private Application Support: a held run's
// "intents.json", a stuck session's "guard.json", its newest snapshot and
// its "completion.json" (an empty part leaves its file out). Each of the
// repair's reads runs over them; none may act on a value its record's writer
// could not have stored.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/App/repair/RecordFile.h"
#include "native/App/repair/SelfRepair.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/PrivateFolder.h"

namespace vantoro::fuzz {
namespace {

constexpr const char* kRun = "0B2C4E6A-1D3F-4A5B-8C7D-9E0F1A2B3C4D";
constexpr const char* kSession = "2D4E6A8C-3F51-4C7D-AE9F-1A2B3C4D5E6F";

}  // namespace

void selfRepairRecords(const uint8_t* data, size_t size) {
    const auto parts = partsOf(textOf(data, size));
    const PrivateFolder support;
    const auto run = support.path() / SelfRepair::runRootName / kRun;
    const auto session = support.path() / SelfRepair::audioGuardName / kSession;
    ::mkdir(run.parent_path().c_str(), 0700);
    ::mkdir(session.parent_path().c_str(), 0700);
    writePrivateUnlessEmpty(run / "intents.json", partAt(parts, 0));
    writePrivateUnlessEmpty(session / "guard.json", partAt(parts, 1));
    writePrivateUnlessEmpty(session / "001.json", partAt(parts, 2));
    writePrivateUnlessEmpty(session / "completion.json", partAt(parts, 3));

    SelfRepair::readRecordFile(run / "intents.json", 64 * 1024 * 1024);
    SelfRepair::originalDisplay({run, session});
    // A guard no process matches, and the liveness test the launch uses.
    SelfRepair::stuckAudioSessions(support.path(), [](int32_t, uint64_t) { return false; });
    const auto stuck = SelfRepair::stuckAudioSessions(support.path());
    SelfRepair::originalMutes(stuck);
    SelfRepair::originalMutes({session});
    SelfRepair::heldRecords(
        support.path(), [&] { return std::vector<std::filesystem::path>{run}; }, [] { return false; });
}

TEST(SelfRepairRecordsFuzz, ReplaysItsCorpus) { replayCorpus("selfRepairRecords", selfRepairRecords); }

}  // namespace vantoro::fuzz
