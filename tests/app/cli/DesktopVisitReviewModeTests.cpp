#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/reviews/HeldVisitRunFixture.h"

namespace vantoro::testing {
namespace {

namespace Review = NativeDesktopVisitReview;
using nlohmann::json;

constexpr const char* kVisitHeld = "Desktop visit review held; do not replay or rewrite the historical visit. ";
constexpr const char* kUnarmedReturnHeld = "Unarmed return retirement held; no selection was issued or replayed. ";
constexpr const char* kOriginalManifest = R"({"files":{"native/App/main.cpp":"ab"},"realm":"vantoro-mac-v1"})";

// The inspection, the review, the fresh return and the retirement each run as
// the real program, in a process of its own, against the test's simulated Mac.
class DesktopVisitReviewModeTest : public HeldVisitRunTest {
protected:
    void SetUp() override {
        HeldVisitRunTest::SetUp();
        run = parent.filename().string();
        writeFile(home() / "original-manifest.json", kOriginalManifest);
    }

    static ProgramRun program(const std::vector<std::string>& arguments) {
        QStringList list;
        for (const auto& argument : arguments) list << QString::fromStdString(argument);
        return runProgram(list);
    }
    static void expectPrinted(const ProgramRun& ran, const std::string& line) {
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(ran.out, line + "\n");
        EXPECT_TRUE(ran.err.empty()) << ran.err;
    }
    static void expectHeld(const ProgramRun& ran, const std::string& line) {
        EXPECT_EQ(ran.exitCode, 1) << ran.out;
        EXPECT_EQ(ran.err, line + "\n");
        EXPECT_TRUE(ran.out.empty()) << ran.out;
    }

    json inspected() const {
        const ProgramRun ran = program({"--inspect-unknown-desktop-visit", run});
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        return json::parse(ran.out, nullptr, false);
    }
    ProgramRun reviewed(const json& pins, const std::string& word = "retain-historical-unknown") const {
        return program({"--review-unknown-desktop-visit", run, pins["visitSHA256"], pins["intentsSHA256"], pins["baselineSHA256"],
                        ReceiptFiles::hash(kOriginalManifest), (home() / "original-manifest.json").string(), manifestSHA(),
                        std::to_string(pins["current"].get<uint64_t>()), pins["observationSHA256"], word});
    }
    void review() const {
        expectPrinted(reviewed(inspected()),
                      "Explicit current desktop reviewed separately from the historical target. Historical selection remains "
                      "unknown; fresh return is a separate local action.");
    }
    std::vector<std::string> freshReturnArguments() const {
        return {"--fresh-return-reviewed-desktop-visit", run, reviewSHA(), manifestSHA()};
    }
    ProgramRun retired(const json& pins) const {
        const json& unarmed = pins["unarmedChild"];
        return program({"--retire-unarmed-desktop-return", run, unarmed["parentReviewSHA256"], unarmed["requestSHA256"],
                        unarmed["visitsSHA256"], unarmed["intentsSHA256"], manifestSHA(),
                        std::to_string(pins["current"].get<uint64_t>()), pins["observationSHA256"],
                        "acknowledge-preparation-may-have-effects"});
    }

    std::string run;
};

TEST_F(DesktopVisitReviewModeTest, AReviewAndAFreshReturnInProcessesOfTheirOwnEndTheHold) {
    review();
    EXPECT_TRUE(parentHeld());
    expectPrinted(program(freshReturnArguments()),
                  "Fresh reviewed desktop return confirmed. Historical unknown bytes were preserved.");
    EXPECT_EQ(presses(), (std::vector<std::string>{press(s.desktop), press(s.space)}));
    EXPECT_EQ(currentSpace(), s.space);
    EXPECT_EQ(namesIn(child()), (std::vector<std::string>{".writer-lock", DesktopVisitJournal::kRestoreVisits,
                                                          Review::kReturnComplete, Review::kReturnRequest, "intents.json"}));
    EXPECT_FALSE(parentHeld());
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_FALSE(NativeDesktopVisitUnarmedRetirement::pins(parent)) << "a completed return leaves nothing to retire";
}

TEST_F(DesktopVisitReviewModeTest, AnUnarmedReturnIsRetiredOnceAndItsChildMustStayAsRetired) {
    review();
    keyAt("workspaceOpenApplication");
    expectHeld(program(freshReturnArguments()),
               std::string(kVisitHeld) + "The operation could not be completed. (JournalError error 3.)");
    EXPECT_EQ(presses(), std::vector<std::string>{press(s.desktop)}) << "nothing pressed";
    EXPECT_TRUE(parentHeld());

    const json pins = inspected();
    ASSERT_EQ(pins["unarmedChild"].size(), 4u) << pins.dump();
    json stale = pins;
    stale["observationSHA256"] = std::string(64, '0');
    expectHeld(retired(stale), std::string(kUnarmedReturnHeld) + "The operation could not be completed. (JournalError error 6.)");
    displayAddedAt("displayMirrorsDisplay");
    expectHeld(retired(pins), std::string(kUnarmedReturnHeld) + "The exact window or process identity changed.");
    change([](sim::SimState& state) { state.removeDisplay(state.displays.back().id); });
    EXPECT_FALSE(std::filesystem::exists(child() / Review::kUnarmedRetirement));

    expectPrinted(retired(pins),
                  "Unused selection authority relinquished. Preparation may have changed the desktop; historical unknown and all "
                  "original records remain unchanged.");
    EXPECT_FALSE(parentHeld());
    EXPECT_TRUE(newRunMayTakeWriterLock());
    const std::string receipt = readAll(child() / Review::kUnarmedRetirement);

    expectHeld(retired(pins), std::string(kUnarmedReturnHeld) + "The operation could not be completed. (JournalError error 4.)");
    EXPECT_EQ(readAll(child() / Review::kUnarmedRetirement), receipt);
    expectHeld(program(freshReturnArguments()),
               std::string(kVisitHeld) + "The operation could not be completed. (JournalError error 4.)");

    writeFile(child() / "stray", "x");
    EXPECT_EQ(journalErrorOf([&] { parentHeld(); }), JournalError::Case::invalidProof);
}

TEST_F(DesktopVisitReviewModeTest, AReturnKilledAfterItsPressKeepsTheHoldAndCannotBeRetired) {
    review();
    const json before = inspected();
    QProcess returning;
    const auto arguments = freshReturnArguments();
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    returning.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"), list);
    ASSERT_TRUE(returning.waitForStarted());
    const auto armed = [&] {
        const auto file = child() / DesktopVisitJournal::kRestoreVisits;
        if (!std::filesystem::exists(file)) return false;
        const auto visits = DesktopVisitJournal::decode(readAll(file)).visits;
        return !visits.empty() && visits.front().phase == DesktopVisitRecord::Phase::unknown && presses().size() == 2;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!armed() && returning.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(armed()) << returning.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(returning.processId()), SIGKILL);
    returning.waitForFinished();

    EXPECT_EQ(presses().back(), press(s.space));
    EXPECT_TRUE(parentHeld());
    const auto held = program({"--inspect-unknown-desktop-visit", run});
    EXPECT_EQ(held.err, std::string(kVisitHeld) + "The operation could not be completed. (JournalError error 6.)\n")
        << "the child is not unarmed";

    // The child's files as they stand, pinned as an operator would.
    const auto pin = [&](const char* name) { return ReceiptFiles::hash(readAll(child() / name)); };
    json pins = before;
    pins["unarmedChild"] = {{"parentReviewSHA256", reviewSHA()},
                            {"requestSHA256", pin(Review::kReturnRequest)},
                            {"visitsSHA256", pin(DesktopVisitJournal::kRestoreVisits)},
                            {"intentsSHA256", pin("intents.json")}};
    EXPECT_EQ(journalErrorOf([&] {
                  const json& unarmed = pins["unarmedChild"];
                  NativeDesktopVisitUnarmedRetirement::context(parent, unarmed["parentReviewSHA256"], unarmed["requestSHA256"],
                                                               unarmed["visitsSHA256"], unarmed["intentsSHA256"]);
              }),
              JournalError::Case::invalidProof);
    // The armed child holds by itself, so the retirement is refused already by the writer lock.
    expectHeld(retired(pins), std::string(kUnarmedReturnHeld) +
                                  spaceFailureOf([] { throw NativeSpaceFailure(NativeSpaceFailure::Case::unknown); }).second);
    EXPECT_FALSE(std::filesystem::exists(child() / Review::kUnarmedRetirement));
    EXPECT_TRUE(parentHeld());
}

TEST_F(DesktopVisitReviewModeTest, AWrongWordOrCurrentSpaceIsHeldBeforeTheManifestIsRead) {
    const json pins = inspected();
    std::filesystem::remove(home() / "original-manifest.json");
    expectHeld(reviewed(pins, "retain-historical-unknowns"),
               std::string(kVisitHeld) + "The operation could not be completed. (JournalError error 6.)");
    json zero = pins;
    zero["current"] = 0;
    expectHeld(reviewed(zero), std::string(kVisitHeld) + "The operation could not be completed. (JournalError error 6.)");
    const ProgramRun unread = reviewed(pins);
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_EQ(unread.err.rfind(kVisitHeld, 0), 0u) << unread.err;
    EXPECT_FALSE(std::filesystem::exists(parent / Review::kReviewReceipt));
}

}  // namespace
}  // namespace vantoro::testing
