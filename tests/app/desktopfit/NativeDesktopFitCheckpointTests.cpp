#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/capture/CaptureController.h"
#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/DurableFileOperations.h"
#include "platform/mac/EventMonitors.h"
#include "tests/app/desktopfit/DesktopFitScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

namespace Fit = NativeDesktopFitCheckpoint;
using json = nlohmann::json;
using JournalCase = JournalError::Case;
using SpaceCase = NativeSpaceFailure::Case;

template <typename Operation>
JournalCase journalCaseOf(Operation&& operation) {
    try {
        operation();
    } catch (const JournalError& error) {
        return error.value();
    }
    ADD_FAILURE() << "no JournalError";
    return JournalCase::corrupt;
}

template <typename Operation>
SpaceCase spaceCaseOf(Operation&& operation) {
    try {
        operation();
    } catch (const NativeSpaceFailure& error) {
        return error.value();
    }
    ADD_FAILURE() << "no NativeSpaceFailure";
    return SpaceCase::unknown;
}

Fit::Group group(uint64_t space, size_t windows) {
    Fit::Group made{space, {}};
    for (size_t index = 0; index < windows; ++index) made.windows.push_back(Window{static_cast<uint32_t>(index + 1), 7, 1});
    return made;
}

TEST(NativeDesktopFitCapacityTest, TwoWindowsToEachDesktopAndTwoOverflowWindowsToEachNewOne) {
    struct Case {
        std::vector<size_t> windows;
        Fit::Capacity expected;
    };
    const Case cases[] = {
        {{5, 0, 1}, {3, 0, 0}}, {{4, 3}, {0, 3, 2}}, {{4, 4}, {0, 4, 2}}, {{3}, {0, 1, 1}},
        {{3, 0}, {2, 0, 0}},    {{}, {0, 0, 0}},     {{2, 2}, {0, 0, 0}},
    };
    for (const auto& item : cases) {
        std::vector<Fit::Group> groups;
        for (const size_t windows : item.windows) groups.push_back(group(groups.size() + 1, windows));
        EXPECT_EQ(Fit::capacity(groups), item.expected) << ::testing::PrintToString(item.windows);
    }
}

class NativeDesktopFitCheckpointTest : public DesktopFitScenario {
protected:
    void SetUp() override {
        DesktopFitScenario::SetUp();
        capture = std::make_unique<CaptureController>();
    }
    void TearDown() override {
        capture.reset();
        DesktopFitScenario::TearDown();
    }

    // The preview's digest, with the directory made by the preview.
    std::string previewed() {
        Fit::preview(evidence);
        return platform::Sha256::hex(file(Fit::kPreview));
    }
    void runQualified(const std::string& sha) {
        capture->setProcessArguments(
            {"VantoroMac", "--probe-native-desktop-fit", "--desktop-qualified-checkpoint", evidence.string(), sha});
        runTask(Fit::run(evidence, sha, *capture));
    }
    std::set<uint64_t> desktopSet() const {
        const auto ids = desktops();
        return {ids.begin(), ids.end()};
    }

    std::unique_ptr<CaptureController> capture;
};

TEST_F(NativeDesktopFitCheckpointTest, APreviewRefusesAnExistingPathAndASecondDisplay) {
    std::filesystem::create_directory(evidence);
    EXPECT_EQ(journalCaseOf([&] { Fit::preview(evidence); }), JournalCase::recoveryOnly);
    EXPECT_TRUE(std::filesystem::is_empty(evidence));

    simulatedMac().transact([](sim::SimState& state) {
        sim::Display extra;
        extra.mode = state.display(1)->mode;
        return state.addDisplay(extra);
    });
    const auto second = home() / "second";
    EXPECT_EQ(spaceCaseOf([&] { Fit::preview(second); }), SpaceCase::unsupported);
    EXPECT_TRUE(std::filesystem::is_empty(second)) << "nothing but the empty directory";
}

TEST_F(NativeDesktopFitCheckpointTest, EvidenceFilesAreWrittenOnceAndReadOnlyWhenPrivate) {
    std::filesystem::create_directory(evidence);
    std::filesystem::permissions(evidence, std::filesystem::perms::owner_all);
    Fit::directory(evidence);
    Fit::write("{}", evidence / "one.json");
    EXPECT_EQ(Fit::read(evidence / "one.json"), "{}");
    EXPECT_EQ(journalCaseOf([&] { Fit::write("[]", evidence / "one.json"); }), JournalCase::unsafeStorage);
    EXPECT_EQ(file("one.json"), "{}");
    EXPECT_EQ(journalCaseOf([&] { Fit::write(std::string(Fit::kFileLimit + 1, ' '), evidence / "big.json"); }),
              JournalCase::bound);
    EXPECT_FALSE(exists("big.json"));

    // Files the operator leaves open to others, behind links, or missing.
    writeOperatorFile("open.json", "{}");
    std::filesystem::permissions(evidence / "open.json", std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    std::filesystem::create_symlink(evidence / "one.json", evidence / "link.json");
    for (const char* name : {"open.json", "link.json", "missing.json"}) {
        EXPECT_EQ(journalCaseOf([&] { Fit::read(evidence / name); }), JournalCase::unsafeStorage) << name;
    }

    // Directories: relative, reached through a link, or open to others.
    EXPECT_EQ(journalCaseOf([] { Fit::directory("relative/evidence"); }), JournalCase::unsafeStorage);
    std::filesystem::create_directory_symlink(evidence, home() / "linked");
    EXPECT_EQ(journalCaseOf([&] { Fit::directory(home() / "linked"); }), JournalCase::unsafeStorage);
    std::filesystem::permissions(evidence, std::filesystem::perms::group_exec, std::filesystem::perm_options::add);
    EXPECT_EQ(journalCaseOf([&] { Fit::directory(evidence); }), JournalCase::unsafeStorage);
}

TEST_F(NativeDesktopFitCheckpointTest, TheFittedStateMustKeepEveryDesktopAndHoldAtMostTwoWindowsOnEach) {
    const Space first{1, 1, true}, second{2, 1, true}, fresh{3, 1, true};
    const Window a{10, 7, 1}, b{20, 7, 1}, c{30, 7, 1};
    const Snapshot before{{first, second}, {{a, {1}}, {b, {1}}, {c, {2}}}};
    struct Case {
        const char* name;
        Snapshot fitted;
        std::optional<SpaceCase> refusal;
    };
    const Case cases[] = {
        {"one new desktop", {{first, second, fresh}, {{a, {1}}, {b, {3}}, {c, {2}}}}, std::nullopt},
        {"a desktop lost", {{first, fresh}, {{a, {1}}, {b, {3}}, {c, {3}}}}, SpaceCase::identityChanged},
        {"a desktop changed", {{first, Space{2, 1, false}}, before.membership}, SpaceCase::identityChanged},
        {"two new desktops", {{first, second, fresh, Space{4, 1, true}}, before.membership}, SpaceCase::identityChanged},
        {"a new fullscreen space", {{first, second, Space{3, 1, false}}, before.membership}, SpaceCase::identityChanged},
        {"a new desktop elsewhere", {{first, second, Space{3, 2, true}}, before.membership}, SpaceCase::identityChanged},
        {"a window on two desktops", {{first, second}, {{a, {1, 2}}, {b, {1}}, {c, {2}}}}, SpaceCase::identityChanged},
        {"a window gone", {{first, second}, {{a, {1}}, {c, {2}}}}, SpaceCase::identityChanged},
        {"three on one desktop", {{first, second}, {{a, {1}}, {b, {1}}, {c, {1}}}}, SpaceCase::capacity},
    };
    for (const auto& item : cases) {
        const auto check = [&] { Fit::checkpointValid(item.fitted, {a, b, c}, before, 1, 1); };
        if (item.refusal) {
            EXPECT_EQ(spaceCaseOf(check), *item.refusal) << item.name;
        } else {
            EXPECT_NO_THROW(check()) << item.name;
        }
    }
}

}  // namespace
}  // namespace vantoro::testing
