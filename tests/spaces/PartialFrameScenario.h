#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/retiring/NativePartialFrameRestoreReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

// The partial-frame incident generated on the simulated Mac: Editor's
// windows 10 and 20 on Space 3 of display 1 (main, unmirrored, I/O mode 54),
// the Space shown. The run journalled a frame write of window 10 that was
// never proven, settled by an owner-frame review, and a confirmed frame write
// of window 20, after which a restore put window 20 back at its original size
// but another origin. Seven evidence files (mode 0644) lie in a private
// folder, the failed release's manifest beside it; the incident record of
// all this stands in for the build's while the fixture lives.
class PartialFrameScenario : public SpacesRootTest {
protected:
    static constexpr uint32_t kDisplay = 1;
    static constexpr int32_t kMode = 54;
    static constexpr uint64_t kSpace = 3;
    static constexpr Rect kOriginal10{110, 80, 700, 500};
    static constexpr Rect kRequested10{0, 0, 756, 982};
    static constexpr platform::Rect kOwnerFrame10{150, 90, 640, 480};
    static constexpr Rect kTarget20{300, 200, 600, 400};
    static constexpr Rect kRequested20{0, 0, 960, 982};
    static constexpr platform::Rect kPartial20{337, 221, 600, 400};
    static constexpr const char* kFailedManifest = R"({"files":{"native/App/main.cpp":"cd"},"realm":"vantoro-mac-v1"})";

    void SetUp() override {
        SpacesRootTest::SetUp();
        cacheStickyQualificationForThisHost();
        app_ = simulatedMac().transact([&](sim::SimState& state) {
            auto built = OneDesktopApp::build(state, {10, 20});
            state.nextSpaceId = kSpace;
            const uint64_t pinned = state.addSpace(kDisplay, sim::SpaceType::ordinary);
            for (uint32_t number : built.windows) state.moveWindowToSpace(number, pinned);
            state.setCurrentSpace(kDisplay, pinned);
            mainDisplay(state).mode.modeID = kMode;
            windowIn(state, 10).frame = toPlatform(kOriginal10);
            windowIn(state, 20).frame = toPlatform(kTarget20);
            return built;
        });
        ASSERT_EQ(simulatedMac().read().display(kDisplay)->currentSpace, kSpace);
        run_ = NativeSpaceStorage::newRun();
        journalRun();
        reviewOwnerFrame();
        writeEvidence();
        override_ = std::make_unique<NativePartialFrameRestoreReview::Incident::ScopedOverride>(incidentOfRun());
    }

    // The unproven frame write of window 10, the owner's resize, the proven
    // one of window 20 and the restore that left it off its position.
    void journalRun() {
        DurableJournal journal(run_, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        ownerFrameID_ = journal.prepareFrame(app_.window(10), kSpace, kOriginal10, kRequested10);
        journal.markFrameUnknown(ownerFrameID_);
        frameID_ = journal.prepareFrame(app_.window(20), kSpace, kTarget20, kRequested20);
        journal.markFrameUnknown(frameID_);
        journal.appliedFrame(frameID_, kRequested20);
        change([](sim::SimState& state) {
            windowIn(state, 10).frame = kOwnerFrame10;
            windowIn(state, 20).frame = kPartial20;
        });
    }

    void reviewOwnerFrame() {
        namespace Review = NativeOriginalFrameReview;
        const auto printed = nlohmann::json::parse(Review::inspect(run_, ownerFrameID_, Review::ReviewKind::currentOwnerFrame));
        Review::ReviewPins pins;
        pins.ledgerSHA = printed.at("ledgerSHA256");
        pins.original = kSourceManifest;
        pins.originalSHA = ReceiptFiles::hash(kSourceManifest);
        pins.reviewerSHA = reviewer();
        pins.observationSHA = printed.at("observationSHA256");
        pins.current = printed.at("current");
        pins.kind = Review::KindPin::currentOwnerFrame(printed.at("frameSHA256"));
        runTask(Review::review(run_, ownerFrameID_, std::move(pins)));
    }

    void writeEvidence() {
        evidenceRoot_ = home() / "incident-evidence";
        std::filesystem::create_directory(evidenceRoot_);
        std::filesystem::permissions(evidenceRoot_, std::filesystem::perms::owner_all);
        for (const char* name : {"after-protected.json", "after-targets.json", "before-protected.json", "before-targets.json",
                                 "issued.json", "native-output.txt", "process-exit.json"})
            writeFile(evidenceRoot_ / name, std::string("{\"file\":\"") + name + "\"}\n", 0644);
        manifest_ = home() / "failed-release-source.json";
        writeFile(manifest_, kFailedManifest, 0644);
    }

    NativePartialFrameRestoreReview::Incident incidentOfRun() const {
        NativePartialFrameRestoreReview::Incident incident;
        incident.parent = *platform::Uuid::parse(run_.filename().string());
        incident.frameID = frameID_;
        incident.ownerFrameID = ownerFrameID_;
        incident.observedPartial = FrameBox::from(fromPlatform(kPartial20));
        incident.target = FrameBox::from(kTarget20);
        incident.evidenceRoot = evidenceRoot_;
        incident.sourceManifest = manifest_;
        for (const auto& entry : std::filesystem::directory_iterator(evidenceRoot_))
            incident.evidencePins[entry.path().filename().string()] = ReceiptFiles::hash(readAll(entry.path()));
        incident.ledgerSHA256 = ReceiptFiles::hash(readAll(run_ / DurableJournal::kFileName));
        incident.ownerReceiptSHA256 = ReceiptFiles::hash(readAll(run_ / NativeOriginalFrameReview::kReceiptName));
        incident.failedSourceSHA256 = ReceiptFiles::hash(kFailedManifest);
        incident.window = app_.window(20);
        incident.space = kSpace;
        incident.display = kDisplay;
        incident.displayMode = kMode;
        incident.requested = FrameBox::from(kRequested20);
        incident.applied = FrameBox::from(kRequested20);
        return incident;
    }
    const NativePartialFrameRestoreReview::Incident& incident() const { return *NativePartialFrameRestoreReview::incident(); }

    // What the operator hands the review after inspecting.
    NativePartialFrameRestoreReview::ReviewPins pinsOf(const nlohmann::json& printed) const {
        return {printed.at("observationSHA256"), printed.at("frameSHA256"), printed.at("evidenceSHA256"), reviewer()};
    }
    nlohmann::json inspection() const {
        return nlohmann::json::parse(NativePartialFrameRestoreReview::inspect(run_, incident()));
    }
    void review(NativePartialFrameRestoreReview::ReviewPins pins) const {
        runTask(NativePartialFrameRestoreReview::review(run_, std::move(pins), incident()));
    }
    std::string receiptSHA() const { return ReceiptFiles::hash(readAll(run_ / NativePartialFrameRestoreReview::kReceiptName)); }
    bool receiptExists() const { return std::filesystem::exists(run_ / NativePartialFrameRestoreReview::kReceiptName); }
    bool correctionBegun() const { return std::filesystem::exists(run_ / NativePartialFrameRestoreReview::kCorrectionJournal); }
    static std::string reviewer() { return NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256; }

    void change(const std::function<void(sim::SimState&)>& apply) const { simulatedMac().transact(apply); }
    platform::Rect frameOf(uint32_t window) const { return simulatedMac().read().window(window)->frame; }
    static sim::Window& windowIn(sim::SimState& state, uint32_t number) {
        return *std::find_if(state.windows.begin(), state.windows.end(),
                             [&](const sim::Window& w) { return w.number == number; });
    }
    static sim::Display& mainDisplay(sim::SimState& state) {
        return *std::find_if(state.displays.begin(), state.displays.end(),
                             [](const sim::Display& d) { return d.id == kDisplay; });
    }
    static platform::Rect toPlatform(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
    static Rect fromPlatform(const platform::Rect& r) { return {r.x, r.y, r.width, r.height}; }

    OneDesktopApp app_;
    std::filesystem::path run_;
    std::filesystem::path evidenceRoot_;
    std::filesystem::path manifest_;
    platform::Uuid ownerFrameID_;
    platform::Uuid frameID_;
    std::unique_ptr<NativePartialFrameRestoreReview::Incident::ScopedOverride> override_;
};

}  // namespace vantoro::testing
