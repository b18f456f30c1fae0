#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/fullscreen/TeardownJournalTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

constexpr TeardownStage kStages[] = {TeardownStage::normalize, TeardownStage::split, TeardownStage::release};

// A JSON object of exactly `size` bytes.
std::string postimageOf(size_t size) { return R"({"p":")" + std::string(size - 8, 'x') + R"("})"; }

class TeardownJournalWriterTest : public TeardownJournalTest {
protected:
    NativeFullscreenTeardownBinding binding() const { return teardownBindingOf(preimage(kPhysical, kVirtual)); }

    std::unique_ptr<Journal> create(SecureStorage::Checkpoint checkpoint = {}) {
        return std::make_unique<Journal>(run(), binding(), &SpaceWriterLock::acquireForTeardown, std::move(checkpoint));
    }

    // Arms and confirms the stages in order, from call `from` up to call
    // `steps` (6 reaches release confirmed).
    static void advance(Journal& journal, size_t steps, size_t from = 0) {
        for (size_t step = from; step < steps; ++step) {
            const Stage stage = kStages[step / 2];
            if (step % 2 == 0) {
                journal.arm(stage);
            } else {
                journal.confirm(stage, R"({"displays":2})");
            }
        }
    }

    Journal::Ledger decodedFile() const { return Journal::decode(*onDisk()); }
};

TEST_F(TeardownJournalWriterTest, CreationChecksTheBindingBeforeTheLockAndLeavesNothingWhenItFails) {
    {
        // The lock is busy elsewhere, yet a bad binding is what the caller hears.
        SpaceWriterLock other;
        other.acquire(std::nullopt, false);
        auto same = binding();
        same.virtualDisplay = same.physical;
        EXPECT_EQ(journalErrorOf([&] { Journal(run(), same, &SpaceWriterLock::acquireForTeardown); }),
                  JournalError::Case::invalidProof);
        EXPECT_THROW(create(), NativeSpaceFailure) << "a held lock refuses a second teardown";
    }

    // A finished teardown that holds nothing is still never taken over.
    const auto confirmed = TeardownOutcome::confirmed;
    const std::string finished = writeTeardown(run(), teardownLedger({confirmed, confirmed, confirmed}, false, true));
    EXPECT_EQ(journalErrorOf([&] { create(); }), JournalError::Case::recoveryOnly);
    EXPECT_EQ(readAll(journalFile()), finished);
    EXPECT_TRUE(effectLockFree());
    std::filesystem::remove(journalFile());

    ::chmod(run().c_str(), 0750);
    EXPECT_EQ(journalErrorOf([&] { create(); }), JournalError::Case::unsafeStorage);
    EXPECT_TRUE(effectLockFree());
}

TEST_F(TeardownJournalWriterTest, ANewJournalHoldsTheLockAndWritesNothing) {
    auto journal = create();
    EXPECT_FALSE(effectLockFree());
    EXPECT_FALSE(newRunMayTakeWriterLock());
    journal.reset();
    EXPECT_FALSE(onDisk());
    EXPECT_TRUE(effectLockFree());
    EXPECT_FALSE(Journal::requiresHold(run()));
}

TEST_F(TeardownJournalWriterTest, AVerifiedTeardownWritesTheLedgerEncodingAndFreesTheRun) {
    auto journal = create();
    advance(*journal, 6);
    const auto final = exactFinalVerification(binding());
    journal->finishVerified(final);

    const std::string bytes = *onDisk();
    const auto ledger = Journal::decode(bytes);
    // Written, read and written again: the same bytes.
    EXPECT_EQ(platform::JsonWriter::write(ledger.toJson()), bytes);
    EXPECT_EQ(ledger, journal->ledger());
    EXPECT_TRUE(ledger.verified);
    EXPECT_FALSE(ledger.held);
    EXPECT_EQ(ledger.minimumReader, Journal::kFinalVerificationReader);
    EXPECT_EQ(ledger.finalVerification, final);
    EXPECT_NE(bytes.find(R"("frame":[[0,0],[1920,1080]],"viewport":[[0,0],[1920,1080]])"), std::string::npos) << bytes;
    EXPECT_FALSE(Journal::requiresHold(run()));
    EXPECT_FALSE(journal->holdsLock());
    EXPECT_TRUE(effectLockFree());
    EXPECT_EQ(namesIn(run()), std::vector<std::string>{Journal::kFileName}) << "no temporary file stays";
    struct stat status {};
    ASSERT_EQ(::stat(journalFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(TeardownJournalWriterTest, EachStageIsWrittenAheadAndSettledAfterwards) {
    auto journal = create();
    journal->arm(Stage::normalize);
    EXPECT_TRUE(decodedFile().hasEntries({{Stage::normalize, Outcome::unknown}}));
    EXPECT_TRUE(Journal::requiresHold(run()));
    journal->confirm(Stage::normalize, R"({"displays":2})");
    EXPECT_TRUE(decodedFile().hasEntries({{Stage::normalize, Outcome::confirmed}}));
    EXPECT_EQ(decodedFile().entries.front().postimage, R"({"displays":2})");
    EXPECT_TRUE(Journal::requiresHold(run())) << "not verified yet";
}

TEST_F(TeardownJournalWriterTest, ArmTakesOnlyTheNextStageAfterConfirmedOnes) {
    struct Case {
        const char* name;
        size_t steps;
        Stage stage;
    };
    const Case cases[] = {
        {"split first", 0, Stage::split},
        {"normalize twice", 2, Stage::normalize},
        {"split while normalize is unknown", 1, Stage::split},
        {"a fourth stage", 6, Stage::release},
    };
    for (const auto& item : cases) {
        auto journal = create();
        advance(*journal, item.steps);
        const auto before = onDisk();
        EXPECT_EQ(journalErrorOf([&] { journal->arm(item.stage); }), JournalError::Case::unresolved) << item.name;
        EXPECT_EQ(onDisk(), before) << item.name;
        journal.reset();
        std::filesystem::remove(journalFile());
    }
}

TEST_F(TeardownJournalWriterTest, ConfirmTakesOnlyTheArmedStageWithAJsonObjectProof) {
    struct Case {
        const char* name;
        size_t steps;
        Stage stage;
        std::string postimage;
    };
    const Case cases[] = {
        {"nothing armed", 0, Stage::normalize, "{}"},
        {"split while normalize is last", 1, Stage::split, "{}"},
        {"the same stage twice", 2, Stage::normalize, "{}"},
        {"an empty proof", 1, Stage::normalize, ""},
        {"a proof of 4,097 bytes", 1, Stage::normalize, postimageOf(4097)},
        {"a JSON array", 1, Stage::normalize, "[1]"},
        {"not JSON", 1, Stage::normalize, "{"},
    };
    for (const auto& item : cases) {
        auto journal = create();
        advance(*journal, item.steps);
        const auto before = onDisk();
        EXPECT_EQ(journalErrorOf([&] { journal->confirm(item.stage, item.postimage); }), JournalError::Case::invalidProof)
            << item.name;
        EXPECT_EQ(onDisk(), before) << item.name;
        journal.reset();
        std::filesystem::remove(journalFile());
    }
    auto journal = create();
    advance(*journal, 1);
    journal->confirm(Stage::normalize, postimageOf(4096));
    EXPECT_EQ(decodedFile().entries.front().postimage->size(), 4096u);
}

TEST_F(TeardownJournalWriterTest, AnOversizedFileIsRefusedAndItsHeldWriteFailsToo) {
    auto journal = create();
    const std::string proof = postimageOf(4096);
    for (const Stage stage : {Stage::normalize, Stage::split}) {
        journal->arm(stage);
        journal->confirm(stage, proof);
    }
    journal->arm(Stage::release);
    const std::string before = *onDisk();

    EXPECT_EQ(journalErrorOf([&] { journal->confirm(Stage::release, proof); }), JournalError::Case::bound);
    EXPECT_EQ(*onDisk(), before);
    // The refused confirmation stays in memory, so the held write is refused
    // the same way: the file still shows release unknown and the run holds.
    EXPECT_EQ(journalErrorOf([&] { journal->markHeld(); }), JournalError::Case::bound);
    EXPECT_EQ(*onDisk(), before);
    const auto ledger = decodedFile();
    EXPECT_FALSE(ledger.held);
    EXPECT_EQ(ledger.entries.back().outcome, Outcome::unknown);
    EXPECT_TRUE(Journal::requiresHold(run()));
    EXPECT_TRUE(journal->holdsLock());
    EXPECT_FALSE(effectLockFree());
    journal.reset();
    EXPECT_TRUE(effectLockFree());
}

TEST_F(TeardownJournalWriterTest, AFileReplacedBehindTheJournalsBackIsNeverOverwritten) {
    const std::string foreign = platform::JsonWriter::write(teardownLedger({TeardownOutcome::unknown}, true, false).toJson());
    struct Case {
        const char* name;
        size_t steps;
        std::function<void(Journal&)> write;
    };
    const std::string proof = R"({"displays":2})";
    const Case cases[] = {
        {"arm", 2, [](Journal& journal) { journal.arm(Stage::split); }},
        {"confirm", 3, [&](Journal& journal) { journal.confirm(Stage::split, proof); }},
        {"markHeld", 3, [](Journal& journal) { journal.markHeld(); }},
        {"finishVerified", 6, [](Journal& journal) { journal.finishVerified(std::nullopt); }},
    };
    for (const auto& item : cases) {
        auto journal = create();
        advance(*journal, item.steps);
        writeFile(journalFile(), foreign);
        EXPECT_EQ(journalErrorOf([&] { item.write(*journal); }), JournalError::Case::corrupt) << item.name;
        EXPECT_EQ(readAll(journalFile()), foreign) << item.name;
        journal.reset();
        std::filesystem::remove(journalFile());
    }

    auto journal = create();
    advance(*journal, 6);
    const auto& bound = journal->ledger().binding;
    EXPECT_NO_THROW(
        journal->admitSourceReturn(bound.source, bound.physical, bound.virtualDisplay, bound.generation, bound.inputEpoch));
    writeFile(journalFile(), foreign);
    EXPECT_EQ(journalErrorOf([&] {
                  journal->admitSourceReturn(bound.source, bound.physical, bound.virtualDisplay, bound.generation,
                                             bound.inputEpoch);
              }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(readAll(journalFile()), foreign);
}

TEST_F(TeardownJournalWriterTest, AFailedRenamePoisonsTheJournalUntilItIsDestroyed) {
    bool failRename = false;
    auto journal = create([&](const std::string& step) {
        if (failRename && step == "rename") throw JournalError(JournalError::Case::durability);
    });
    advance(*journal, 1);
    const std::string before = *onDisk();
    failRename = true;
    EXPECT_EQ(journalErrorOf([&] { journal->confirm(Stage::normalize, "{}"); }), JournalError::Case::durability);
    failRename = false;
    EXPECT_EQ(*onDisk(), before);
    EXPECT_EQ(namesIn(run()), std::vector<std::string>{Journal::kFileName}) << "the temporary file is removed";

    EXPECT_EQ(journalErrorOf([&] { journal->markHeld(); }), JournalError::Case::corrupt);
    EXPECT_EQ(*onDisk(), before);
    EXPECT_TRUE(journal->holdsLock());
    journal.reset();
    EXPECT_TRUE(effectLockFree());
    EXPECT_TRUE(Journal::requiresHold(run()));
}

TEST_F(TeardownJournalWriterTest, HeldAndVerifiedEndTheTeardown) {
    auto fresh = create();
    fresh->markHeld();
    auto ledger = decodedFile();
    EXPECT_TRUE(ledger.held);
    EXPECT_TRUE(ledger.entries.empty());
    EXPECT_TRUE(effectLockFree());
    EXPECT_TRUE(Journal::requiresHold(run()));
    EXPECT_EQ(journalErrorOf([&] { fresh->arm(Stage::normalize); }), JournalError::Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { fresh->finishVerified(std::nullopt); }), JournalError::Case::invalidProof);
    fresh->markHeld();  // writes the same held ledger again
    EXPECT_TRUE(decodedFile().held);
    fresh.reset();
    std::filesystem::remove(journalFile());

    auto finished = create();
    advance(*finished, 6);
    finished->finishVerified(std::nullopt);
    const std::string verified = *onDisk();
    ledger = Journal::decode(verified);
    EXPECT_TRUE(ledger.verified);
    EXPECT_FALSE(ledger.minimumReader);
    EXPECT_FALSE(Journal::requiresHold(run()));
    // Held and verified together is a file no reader accepts: nothing is written.
    EXPECT_EQ(journalErrorOf([&] { finished->markHeld(); }), JournalError::Case::corrupt);
    EXPECT_EQ(*onDisk(), verified);
    EXPECT_EQ(journalErrorOf([&] { finished->confirm(Stage::release, "{}"); }), JournalError::Case::invalidProof);
}

TEST_F(TeardownJournalWriterTest, ADisplayOnlyCleanupCarriesItsNavigationToTheEnd) {
    const NativeFullscreenCleanupNavigation elsewhere{10, 900, 42, false};
    {
        auto journal = create();
        advance(*journal, 2);
        EXPECT_EQ(journalErrorOf([&] { journal->relinquishSourceAfterNormalize(elsewhere); }), JournalError::Case::invalidProof)
            << "after normalize was confirmed";
    }
    std::filesystem::remove(journalFile());
    {
        auto journal = create();
        advance(*journal, 1);
        auto sourceSpace = elsewhere;
        sourceSpace.space = journal->ledger().binding.source.space;
        EXPECT_EQ(journalErrorOf([&] { journal->relinquishSourceAfterNormalize(sourceSpace); }),
                  JournalError::Case::invalidProof);
        auto noPid = elsewhere;
        noPid.pid = 0;
        EXPECT_EQ(journalErrorOf([&] { journal->relinquishSourceAfterNormalize(noPid); }), JournalError::Case::corrupt)
            << "the reader's own rule, applied before the write";
        EXPECT_TRUE(decodedFile().hasEntries({{Stage::normalize, Outcome::unknown}}));
        EXPECT_FALSE(decodedFile().displayOnlyNavigation);
    }
    std::filesystem::remove(journalFile());

    auto journal = create();
    advance(*journal, 1);
    journal->relinquishSourceAfterNormalize(elsewhere);
    EXPECT_EQ(decodedFile().displayOnlyNavigation, elsewhere);
    EXPECT_EQ(decodedFile().minimumReader, Journal::kDisplayOnlyReader);
    advance(*journal, 6, 1);
    const auto& bound = journal->ledger().binding;
    EXPECT_EQ(journalErrorOf([&] {
                  journal->admitSourceReturn(bound.source, bound.physical, bound.virtualDisplay, bound.generation,
                                             bound.inputEpoch);
              }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal->finishVerified(exactFinalVerification(bound)); }), JournalError::Case::invalidProof);
    journal->finishVerified(std::nullopt);
    const auto ledger = decodedFile();
    EXPECT_TRUE(ledger.verified);
    EXPECT_EQ(ledger.displayOnlyNavigation, elsewhere);
    EXPECT_EQ(ledger.minimumReader, Journal::kDisplayOnlyReader);
}

TEST_F(TeardownJournalWriterTest, TheSourceReturnIsAdmittedOnlyForTheBoundSourceAfterThreeConfirmedStages) {
    auto journal = create();
    const auto bound = journal->ledger().binding;
    const auto admit = [&](const NativeFullscreenSource& source, uint32_t physical, uint32_t virtualDisplay, uint64_t generation,
                           uint64_t inputEpoch) {
        journal->admitSourceReturn(source, physical, virtualDisplay, generation, inputEpoch);
    };
    const auto admitBound = [&] {
        admit(bound.source, bound.physical, bound.virtualDisplay, bound.generation, bound.inputEpoch);
    };
    advance(*journal, 5);
    EXPECT_EQ(journalErrorOf(admitBound), JournalError::Case::invalidProof) << "release not confirmed";
    journal->confirm(Stage::release, "{}");
    const std::string before = *onDisk();
    EXPECT_NO_THROW(admitBound());

    auto otherEpoch = bound.source;
    otherEpoch.window.processEpoch += 1;
    auto otherSpace = bound.source;
    otherSpace.space += 1;
    const std::vector<std::pair<const char*, std::function<void()>>> mismatches = {
        {"process epoch", [&] { admit(otherEpoch, bound.physical, bound.virtualDisplay, bound.generation, bound.inputEpoch); }},
        {"space", [&] { admit(otherSpace, bound.physical, bound.virtualDisplay, bound.generation, bound.inputEpoch); }},
        {"physical",
         [&] { admit(bound.source, bound.virtualDisplay, bound.virtualDisplay, bound.generation, bound.inputEpoch); }},
        {"virtual", [&] { admit(bound.source, bound.physical, bound.physical, bound.generation, bound.inputEpoch); }},
        {"generation",
         [&] { admit(bound.source, bound.physical, bound.virtualDisplay, bound.generation + 1, bound.inputEpoch); }},
        {"input epoch",
         [&] { admit(bound.source, bound.physical, bound.virtualDisplay, bound.generation, bound.inputEpoch + 1); }},
    };
    for (const auto& [name, call] : mismatches) {
        EXPECT_EQ(journalErrorOf(call), JournalError::Case::invalidProof) << name;
    }
    EXPECT_EQ(*onDisk(), before) << "admission writes nothing";

    journal->markHeld();
    EXPECT_EQ(journalErrorOf(admitBound), JournalError::Case::invalidProof) << "held, lock released";
}

TEST_F(TeardownJournalWriterTest, TheDigestIsTheLowerCaseSha256OfTheBytes) {
    EXPECT_EQ(Journal::digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Journal::digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
