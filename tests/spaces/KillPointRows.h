#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/RandomSource.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"

namespace vantoro::testing {

// One durable writer under the kill-point test.
struct KillPointRow {
    std::string name;
    // In this process: the files as they are before the write, made afresh.
    // Objects the write uses may be made here; the child works on its copy.
    std::function<void()> prepare;
    // In the child: the write.
    std::function<void()> write;
    // The folder the written file is in.
    std::function<std::filesystem::path()> folder;
    // What every reader of the file reads and every hold answers, as text;
    // throws when a reader refuses the file.
    std::function<std::string()> observe;
    // The next write of a replaced file, which must succeed whatever the
    // killed write left; none for a write-once file.
    std::function<void()> writeAgain;
    // Names a killed write may leave in the folder beside the file, which
    // its readers admit (a write-once file's own pending name); none when empty.
    std::function<bool(const std::string&)> mayLeave;
};

// What the holds over all runs answer about `run`, as text: whether it owes
// recovery, and whether any run's display teardown is pending.
inline std::string runRecoveryHolds(const std::filesystem::path& run) {
    const auto runs = NativeSpaceStorage::recoverableRuns();
    const bool recoverable = std::find(runs.begin(), runs.end(), run) != runs.end();
    bool teardownPending = false;
    try {
        RunHolds::requireNoPendingTeardown();
    } catch (const JournalError& error) {
        if (error != JournalError::Case::recoveryOnly) throw;
        teardownPending = true;
    }
    return std::string(" recoverable:") + (recoverable ? "yes" : "no") + " teardown pending:" + (teardownPending ? "yes" : "no");
}

// The folder's names, less those a killed write of `row` may leave.
inline std::vector<std::string> judgedNames(const KillPointRow& row) {
    auto names = namesIn(row.folder());
    if (row.mayLeave) std::erase_if(names, row.mayLeave);
    return names;
}

// Kills the row's writer before each of its durable-file calls in turn, N =
// 1, 2, ... until the write runs to its end, and after each kill requires that
// the readers read what they read before the write or after it, holds
// included (the old or the new file whole; a write-once file absent or
// whole), that the folder holds the names it held then and no other, and
// that the next write succeeds.
inline void killAtEveryCall(const KillPointRow& row) {
    SCOPED_TRACE(row.name);
    // Every preparation and the write after it draw the same ids, so the
    // write makes the same bytes in every child and in this process.
    std::unique_ptr<platform::SeededRandom> seeded;
    struct Uninstall {
        ~Uninstall() { platform::RandomSource::setCurrent(nullptr); }
    } uninstall;
    const auto prepare = [&] {
        seeded = std::make_unique<platform::SeededRandom>(101);
        platform::RandomSource::setCurrent(seeded.get());
        row.prepare();
    };
    prepare();
    const std::string before = row.observe();
    const auto namesBefore = judgedNames(row);
    prepare();
    row.write();
    const std::string after = row.observe();
    const auto namesAfter = judgedNames(row);
    ASSERT_NE(before, after) << "the write changes nothing a reader sees";
    size_t call = 1;
    for (;; ++call) {
        ASSERT_LT(call, 40u) << "the write never ends";
        prepare();
        if (killBeforeCall(call, row.write) == ForkedWrite::finished) break;
        SCOPED_TRACE("killed before durable-file call " + std::to_string(call));
        std::string seen;
        ASSERT_NO_THROW(seen = row.observe()) << "a reader refuses what the kill left";
        EXPECT_TRUE(seen == before || seen == after) << seen << "\nbefore: " << before << "\nafter: " << after;
        EXPECT_EQ(judgedNames(row), seen == after ? namesAfter : namesBefore);
        if (row.writeAgain) {
            EXPECT_NO_THROW(row.writeAgain()) << "the next write fails";
        }
    }
    // A writer whose steps bypass the durable-file calls is never stopped.
    EXPECT_GT(call, 2u) << "the write made fewer than two durable-file calls";
}

}  // namespace vantoro::testing
