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
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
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

    // The census preview's digest, with the directory made by the preview:
    // windows on a desktop that is not current are seen whole only by the
    // census that visits every desktop.
    std::string previewed() {
        capture->setProcessArguments({"VantoroMac", "--probe-native-desktop-fit", "--desktop-census-preview", evidence.string()});
        runTask(Fit::censusPreview(evidence, *capture));
        return platform::Sha256::hex(file(Fit::kPreview));
    }
    // The plan through a census that visited every desktop.
    Fit::Plan censusPlan() {
        capture->setProcessArguments({"VantoroMac", "--probe-native-desktop-fit", "--desktop-census-preview"});
        return Fit::currentPlan(runTask(capture->discoverNativeDesktopCensus(NativeSpaceStorage::newRun())));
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

TEST_F(NativeDesktopFitCheckpointTest, ThePlanOfDesktopsHoldingFourAndThreeWindowsNeedsTwoNewOnes) {
    const auto plan = censusPlan();
    const auto spaces = desktops();
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(plan.display, 1u);
    EXPECT_EQ(plan.currentSpace, app.desktop);
    ASSERT_EQ(plan.controlled.size(), 7u);
    EXPECT_EQ(plan.controlled.front(), app.window(10));
    ASSERT_EQ(plan.groups.size(), 2u);
    EXPECT_EQ(plan.groups[0].space, spaces[0]);
    EXPECT_EQ(plan.groups[0].windows.size(), 4u);
    EXPECT_EQ(plan.groups[1].windows.size(), 3u);
    EXPECT_EQ(plan.overflow, (std::vector<Window>{app.window(30), app.window(40), app.window(70)}));
    EXPECT_TRUE(plan.requiresCreate);
    EXPECT_EQ(plan.existingCapacity, 4);
    EXPECT_EQ(plan.availableSpareSlots, 0);
    EXPECT_EQ(plan.capacityDeficit, 3);
    EXPECT_EQ(plan.plannedCreateCount, 2);
    ASSERT_EQ(plan.originalFrames.size(), 7u);
    EXPECT_EQ(plan.originalFrames.front().frame, FrameBox::from(Rect{110, 80, 700, 500}));
    EXPECT_EQ(plan.originalFrames.back().frame, FrameBox::from(Rect{170, 80, 700, 500}));
    // The JSON form reads back as the same plan.
    EXPECT_EQ(Fit::Plan::decoded(plan.encoded()), plan);
    EXPECT_EQ(placement(), before);
}

TEST_F(NativeDesktopFitCheckpointTest, TheReadOnlyPreviewRefusesWindowsItCannotSeeOnAnotherDesktop) {
    EXPECT_EQ(spaceCaseOf([&] { Fit::preview(evidence); }), SpaceCase::censusEvidence);
    EXPECT_TRUE(std::filesystem::is_empty(evidence)) << "nothing but the empty directory";
    EXPECT_EQ(placement(), before);
}

TEST_F(NativeDesktopFitCheckpointTest, AThirdWindowBesideAnEmptyDesktopNeedsNoNewOne) {
    closeTheSecondDesktopsWindows({40});
    const auto plan = Fit::currentPlan(nullptr);
    EXPECT_EQ(plan.overflow, std::vector<Window>{app.window(30)});
    ASSERT_EQ(plan.groups.size(), 2u);
    EXPECT_TRUE(plan.groups[1].windows.empty());
    EXPECT_EQ(plan.availableSpareSlots, 2);
    EXPECT_EQ(plan.capacityDeficit, 0);
    EXPECT_EQ(plan.plannedCreateCount, 0);
    EXPECT_FALSE(plan.requiresCreate);
}

TEST_F(NativeDesktopFitCheckpointTest, APreviewPrintsTheDigestOfExactlyTheBytesItWrote) {
    closeTheSecondDesktopsWindows();
    ::testing::internal::CaptureStdout();
    Fit::preview(evidence);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::string sha = platform::Sha256::hex(file(Fit::kPreview));
    EXPECT_EQ(printed, "Read-only desktop preview saved. previewSHA256=" + sha +
                           " actionable=4 overflow=2 existingCapacity=4 capacityDeficit=0 plannedCreateCount=0. New empty "
                           "Desktops are retained after STOP. No desktop/window effect was issued.\n");
    struct stat status {};
    ASSERT_EQ(::stat(evidence.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(placement(), before);
}

TEST_F(NativeDesktopFitCheckpointTest, TheCensusPreviewVisitsEveryDesktopAndComesBackToTheFirst) {
    ::testing::internal::CaptureStdout();
    const std::string sha = previewed();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Complete existing-Desktop census preview saved. previewSHA256=" + sha +
                  " actionable=7. Original Space returned; no window move, resize, unminimize or CREATE was issued.\n");
    const auto declaration = json::parse(file(Fit::kCensusRun));
    EXPECT_EQ(declaration.size(), 3u);
    EXPECT_EQ(declaration.at("existingDesktopVisitsAuthorized"), true);
    EXPECT_EQ(declaration.at("windowOrCreateEffects"), false);
    EXPECT_TRUE(std::filesystem::is_directory(declaration.at("censusRun").get<std::string>()));
    EXPECT_EQ(Fit::Plan::decoded(file(Fit::kPreview)).plannedCreateCount, 2);
    EXPECT_EQ(mac().display(1)->currentSpace, app.desktop);
    EXPECT_EQ(placement(), before);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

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

TEST_F(NativeDesktopFitCheckpointTest, TheQualifiedRunFitsTwoPerDesktopAndBringsEveryWindowBack) {
    const std::string sha = previewed();
    authorize(sha, 2);
    markStop(sha);
    const auto desktopsBefore = desktopSet();
    ::testing::internal::CaptureStdout();
    runQualified(sha);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Native Desktop fit checkpoint ready. Review fitted artifacts; write root-stop.json with the previewSHA256 and "
              "action stop. STOP runs after30seconds even without a marker.\n");

    const auto fitted = json::parse(file(Fit::kFittedCheckpoint));
    EXPECT_EQ(fitted.at("createdDesktopCount"), 2);
    EXPECT_EQ(fitted.at("input").at("ownerIntervened"), false);
    const auto fittedSnapshot = Snapshot::fromJson(json::parse(file(Fit::kFittedSnapshot)));
    EXPECT_NO_THROW(Fit::checkpointValid(fittedSnapshot, Fit::Plan::decoded(file(Fit::kPreview)).controlled,
                                         Fit::Plan::decoded(file(Fit::kPreview)).snapshot, 1, 2));

    const auto complete = json::parse(file(Fit::kComplete));
    EXPECT_EQ(complete.at("retainedNewDesktopIDs").size(), 2u);
    for (const auto& id : complete.at("retainedNewDesktopIDs")) EXPECT_FALSE(desktopsBefore.contains(id.get<uint64_t>()));
    EXPECT_EQ(desktopSet().size(), 4u) << "the new desktops are kept";
    EXPECT_EQ(placement(), before) << "every window is back where it was";
    const auto frames = json::parse(file(Fit::kAfterStopFrames));
    ASSERT_EQ(frames.size(), 7u);
    for (const auto& entry : frames) EXPECT_EQ(entry.at("originalMatched"), true);
    EXPECT_FALSE(exists(Fit::kHeld));
    EXPECT_FALSE(capture->localDesktopInspectionForTesting());
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);

    // A second run in the same directory refuses before any effect: while
    // the new desktops remain the Mac no longer matches the preview, and
    // without them the run's first file exists already.
    const auto placed = placement();
    EXPECT_EQ(journalCaseOf([&] { runQualified(sha); }), JournalCase::invalidProof);
    simulatedMac().transact([&](sim::SimState& state) {
        for (auto& display : state.displays) {
            std::erase_if(display.spaces, [&](const sim::Space& space) { return !desktopsBefore.contains(space.id); });
        }
        state.setCurrentSpace(1, app.desktop);
    });
    EXPECT_EQ(journalCaseOf([&] { runQualified(sha); }), JournalCase::unsafeStorage);
    EXPECT_EQ(placement(), placed);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

// The authorization is hashed as it was checked: a file the operator
// replaces after the check cannot be recorded as the one that was admitted.
class AuthorizationSwap : public platform::DurableFileOperations {
public:
    explicit AuthorizationSwap(std::function<void()> swap) : swap_(std::move(swap)) {}
    int createExclusive(int directory, const char* name, mode_t mode) override {
        if (std::string(name) == Fit::kAdmittedSnapshot) swap_();
        return system().createExclusive(directory, name, mode);
    }
    std::error_code writeAll(const platform::FileDescriptor& file, std::string_view bytes) override {
        return system().writeAll(file, bytes);
    }
    int syncFile(int file) override { return system().syncFile(file); }
    int syncDirectory(int directory) override { return system().syncDirectory(directory); }
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override {
        return system().rename(fromDirectory, from, toDirectory, to, flags);
    }
    int removeName(int directory, const char* name) override { return system().removeName(directory, name); }

private:
    std::function<void()> swap_;
};

TEST_F(NativeDesktopFitCheckpointTest, TheIssuedRecordHashesTheAuthorizationThatWasChecked) {
    const std::string sha = previewed();
    authorize(sha, 2);
    const std::string checked = file(Fit::kCreateAuthorization);
    markStop(sha);
    AuthorizationSwap swap([&] {
        std::filesystem::remove(evidence / Fit::kCreateAuthorization);
        authorize(sha, 9);
    });
    {
        platform::DurableFileOperations::Installation installed(swap);
        runQualified(sha);
    }
    const auto issued = json::parse(file(Fit::kIssued));
    EXPECT_NE(file(Fit::kCreateAuthorization), checked);
    EXPECT_EQ(issued.at("createAuthorizationSHA256"), platform::Sha256::hex(checked));
    EXPECT_EQ(issued.at("authorizedCreateCount"), 2);
    EXPECT_EQ(issued.at("forwardRetryAllowed"), false);
}

TEST_F(NativeDesktopFitCheckpointTest, AdmissionRefusalsIssueNothing) {
    const std::string sha = previewed();
    const auto refusal = [&](const std::string& argument) -> std::string {
        try {
            runQualified(argument);
        } catch (const JournalError& error) {
            return std::string("JournalError.") + error.what();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "admitted";
    };
    EXPECT_EQ(refusal(sha),
              "The fresh preview requires 2 new Desktops. Separate exact-count root authorization is required before any "
              "arrangement effect.");
    std::string upper = sha;
    for (auto& character : upper) character = static_cast<char>(std::toupper(character));
    EXPECT_EQ(refusal(upper), "JournalError.invalidProof");
    authorize(sha, 1);
    EXPECT_EQ(refusal(sha), "JournalError.invalidProof");
    std::filesystem::remove(evidence / Fit::kCreateAuthorization);
    authorize(std::string(64, 'a'), 2);
    EXPECT_EQ(refusal(sha), "JournalError.invalidProof");

    // The Mac no longer matches the preview.
    std::filesystem::remove(evidence / Fit::kCreateAuthorization);
    authorize(sha, 2);
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindowToSpace(70, app.desktop); });
    EXPECT_EQ(refusal(sha), "JournalError.invalidProof");

    EXPECT_FALSE(exists(Fit::kAdmittedSnapshot));
    EXPECT_FALSE(exists(Fit::kIssued));
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(NativeDesktopFitCheckpointTest, AStopMarkerWithAnotherKeyStillStopsButHoldsTheRun) {
    const std::string sha = previewed();
    authorize(sha, 2);
    writeOperatorFile(Fit::kRootStop, "{\"previewSHA256\":\"" + sha + "\",\"action\":\"stop\",\"note\":\"x\"}");
    EXPECT_EQ(journalCaseOf([&] { runQualified(sha); }), JournalCase::invalidProof);
    const auto held = json::parse(file(Fit::kHeld));
    EXPECT_EQ(held.at("held"), true);
    EXPECT_EQ(held.at("reason"), "The operation could not be completed. (JournalError error 6.)");
    EXPECT_EQ(held.at("stopFailure"), "none");
    EXPECT_EQ(held.at("noForwardReplay"), true);
    EXPECT_FALSE(exists(Fit::kComplete));
    EXPECT_FALSE(exists(Fit::kBeforeStopInput)) << "the stop came from the hold, not from the marker";
    EXPECT_EQ(placement(), before) << "the stop still restored every window";
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(NativeDesktopFitCheckpointTest, WithoutAMarkerTheStopComesThirtySecondsAfterTheReadyLine) {
    const std::string sha = previewed();
    authorize(sha, 2);
    const double start = clock().uptimeSeconds();
    runQualified(sha);
    EXPECT_GE(clock().uptimeSeconds() - start, 30.0);
    EXPECT_TRUE(exists(Fit::kBeforeStopInput));
    EXPECT_TRUE(exists(Fit::kComplete));
    EXPECT_EQ(placement(), before);
}

}  // namespace
}  // namespace vantoro::testing
