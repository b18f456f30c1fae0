#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/TeardownFixtures.h"

namespace vantoro::testing {

// A run under the run root of a fresh Application Support, and what its
// display teardown journal left on disk.
class TeardownJournalTest : public SpacesRootTest {
protected:
    using Journal = NativeFullscreenTeardownJournal;
    using Stage = NativeFullscreenTeardownJournal::Stage;
    using Outcome = NativeFullscreenTeardownLedger::Outcome;

    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
    }

    const std::filesystem::path& run() const { return run_; }
    std::filesystem::path journalFile() const { return run_ / Journal::kFileName; }

    std::optional<std::string> onDisk() const {
        if (!std::filesystem::exists(journalFile())) return std::nullopt;
        return readAll(journalFile());
    }

    // Whether ".effect-lock" can be locked right now, by anyone: the flock is
    // per open file, so a holder in this process refuses it too.
    bool effectLockFree() const {
        const int fd = ::open((root() / RunPaths::kEffectLockName).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return true;  // never created, never held
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

private:
    std::filesystem::path run_;
};

}  // namespace vantoro::testing
