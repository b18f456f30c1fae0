#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/retiring/NativeOriginalFrameReviewSteps.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/spaces/FrameReceiptFixtures.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

// A run on the simulated Mac built through the journal's own operations:
// Editor's windows 20 and 30 moved from its desktop to a second desktop of
// the display (both moves confirmed), then a frame write of window 10 left
// unknown, after which Editor resized the window itself.
class OriginalFrameScenario : public SpacesRootTest {
protected:
    static constexpr Rect kOriginal10{110, 80, 700, 500};
    static constexpr Rect kRequested10{0, 0, 756, 982};
    static constexpr platform::Rect kOwnerFrame10{150, 90, 640, 480};

    void SetUp() override {
        SpacesRootTest::SetUp();
        cacheStickyQualificationForThisHost();
        app_ = simulatedMac().transact([&](sim::SimState& state) {
            auto built = OneDesktopApp::build(state, {10, 20, 30});
            away_ = state.addSpace(1, sim::SpaceType::ordinary);
            windowIn(state, 10).frame = {kOriginal10.x, kOriginal10.y, kOriginal10.width, kOriginal10.height};
            return built;
        });
        run_ = NativeSpaceStorage::newRun();
    }

    // Journals the run: the two moves (the first reversed at once when
    // `reverseFirst`), then the unproven frame write and the owner's resize.
    void journalRun(bool reverseFirst = false) {
        DurableJournal journal(run_, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const platform::Uuid moved20 = move(journal, 20, app_.desktop, away_);
        if (reverseFirst) move(journal, 20, away_, app_.desktop, moved20);
        move(journal, 30, app_.desktop, away_);
        frameID_ = journal.prepareFrame(app_.window(10), app_.desktop, kOriginal10, kRequested10);
        journal.markFrameUnknown(frameID_);
        simulatedMac().transact([](sim::SimState& state) { windowIn(state, 10).frame = kOwnerFrame10; });
    }

    // One move of `number` journaled around the simulated Mac's own move.
    platform::Uuid move(DurableJournal& journal, uint32_t number, uint64_t from, uint64_t to,
                        std::optional<platform::Uuid> reverseOf = std::nullopt) {
        const platform::Uuid id =
            journal.prepare(Command::move(app_.window(number), from, to), snapshot(), kAuthority, reverseOf);
        journal.markUnknown(id);
        simulatedMac().transact([&](sim::SimState& state) { state.moveWindowToSpace(number, to); });
        journal.reconcile(id, snapshot(), kAuthority);
        return id;
    }

    static sim::Window& windowIn(sim::SimState& state, uint32_t number) {
        return *std::find_if(state.windows.begin(), state.windows.end(),
                             [&](const sim::Window& w) { return w.number == number; });
    }
    static Snapshot snapshot() { return NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).snapshot(); }

    // What the operator hands the review after inspecting with `kind`.
    NativeOriginalFrameReview::ReviewPins pinsOf(NativeOriginalFrameReview::ReviewKind kind) const {
        namespace Review = NativeOriginalFrameReview;
        const auto printed = nlohmann::json::parse(Review::inspect(run_, frameID_, kind));
        Review::ReviewPins pins;
        pins.ledgerSHA = printed.at("ledgerSHA256");
        pins.original = kSourceManifest;
        pins.originalSHA = ReceiptFiles::hash(kSourceManifest);
        pins.reviewerSHA = reviewer();
        pins.observationSHA = printed.at("observationSHA256");
        pins.current = printed.at("current");
        pins.kind = kind == Review::ReviewKind::currentOriginal ? Review::KindPin::currentOriginal()
                                                                : Review::KindPin::currentOwnerFrame(printed.at("frameSHA256"));
        return pins;
    }
    void review(NativeOriginalFrameReview::ReviewPins pins) const {
        runTask(NativeOriginalFrameReview::review(run_, frameID_, std::move(pins)));
    }
    // Inspects and reviews the unproven frame write as the owner's frame.
    std::string reviewOwnerFrame() const {
        review(pinsOf(NativeOriginalFrameReview::ReviewKind::currentOwnerFrame));
        return ReceiptFiles::hash(readAll(run_ / NativeOriginalFrameReview::kReceiptName));
    }
    static std::string reviewer() { return NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256; }
    bool receiptExists() const { return std::filesystem::exists(run_ / NativeOriginalFrameReview::kReceiptName); }

    void change(const std::function<void(sim::SimState&)>& apply) const { simulatedMac().transact(apply); }
    std::set<uint64_t> spacesOf(uint32_t window) const { return simulatedMac().read().window(window)->spaces; }
    platform::Rect frameOf(uint32_t window) const { return simulatedMac().read().window(window)->frame; }

    static inline const Authority kAuthority{4, 9, true};
    OneDesktopApp app_;
    uint64_t away_ = 0;
    std::filesystem::path run_;
    platform::Uuid frameID_;
};

}  // namespace vantoro::testing
