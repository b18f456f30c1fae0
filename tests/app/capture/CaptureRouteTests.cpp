#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "native/App/capture/CaptureController.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/files/Directories.h"
#include "platform/mac/DisplayServices.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/spaces/LiveOwnedDisplay.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RunTask.h"

namespace vantoro {
namespace {

using testing::runTask;

class CaptureRouteTest : public testing::CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        // The helper double's bundle carries the build's source manifest, as a release does.
        const auto resources = std::filesystem::path(std::getenv("VANTORO_MAIN_BUNDLE")) / "Contents/Resources";
        std::filesystem::create_directories(resources);
        std::filesystem::copy_file(std::filesystem::path(testing::testBundle()) / "Contents/Resources/release-source.json",
                                   resources / "release-source.json", std::filesystem::copy_options::overwrite_existing);
    }

    // A run whose move ended with an unknown effect: it owes recovery.
    static std::filesystem::path recoverableRun() {
        const auto run = NativeSpaceStorage::newRun();
        DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const Snapshot before{{Space{10, 1, true}, Space{11, 1, true}}, {{testing::window(41), {10}}}};
        journal.markUnknown(journal.prepare(Command::move(testing::window(41), 10, 11), before, Authority{1, 1, true}));
        return run;
    }
    // Whether the admission of a fresh connection refuses it for a run that owes recovery.
    bool adaptationHeld(bool requestsVirtualDisplay, CaptureDisplayResize resize = CaptureDisplayResize::restart) {
        try {
            capture().requireFreshConnectionReady(requestsVirtualDisplay, resize);
        } catch (const NativeCaptureConnectionFailure&) {
            return true;
        }
        return false;
    }
    // The owned-display session of a capture start, prepared and armed for
    // `adapter`'s future display.
    std::shared_ptr<NativeSpacesSession> armedOwnedSession(const VTDesktopAdapter& adapter, NativeOwnedDisplayBinding& binding) {
        auto session = std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
        binding = testing::bindingForMainDisplay(adapter);
        session->prepareOwnedDisplay(binding);
        session->armOwnedDisplay();
        return session;
    }
};

TEST_F(CaptureRouteTest, RecoveryHoldsAdaptationButAnInPlaceResizeOrAParkedCaptureKeepsItsOwnRuns) {
    struct Case {
        const char* name;
        std::function<void(CaptureController&, std::shared_ptr<NativeSpacesSession>)> own;
    };
    const std::vector<Case> cases{
        {"the native-Spaces session",
         [](CaptureController& capture, auto session) { capture.setNativeSpacesSessionForTesting(std::move(session)); }},
        {"the owned-display session",
         [](CaptureController& capture, auto session) {
             capture.ownedDisplayForTesting() = CaptureOwnedDisplay{.session = std::move(session)};
         }},
        {"a pending fullscreen return's session",
         [](CaptureController& capture, auto session) {
             capture.fullscreenSourceForTesting().keepReturn(PendingFullscreenReturn{std::move(session), {}, 1, {}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& run : NativeSpaceStorage::recoverableRuns()) std::filesystem::remove_all(run);
        capture().setNativeSpacesSessionForTesting(nullptr);
        capture().ownedDisplayForTesting().reset();
        capture().fullscreenSourceForTesting().keepReturn(std::nullopt);
        capture().setParkedUntilForTesting(std::nullopt);

        const auto own = recoverableRun();
        c.own(capture(), std::make_shared<NativeSpacesSession>(own, NativeSpacePolicy::ownerQualification));
        EXPECT_TRUE(adaptationHeld(true));
        EXPECT_FALSE(adaptationHeld(false));

        EXPECT_FALSE(adaptationHeld(true, CaptureDisplayResize::inPlace));
        capture().setParkedUntilForTesting(12.5);
        EXPECT_FALSE(adaptationHeld(true));

        // Another run still holds a parked capture, even without a virtual display asked for.
        recoverableRun();
        EXPECT_TRUE(adaptationHeld(false));
    }
}

TEST_F(CaptureRouteTest, APendingFullscreenReturnKeepsTheCaptureFromIdlingForRetirement) {
    const int64_t generation = capture().generationForTesting();
    EXPECT_TRUE(capture().idleForRetirementForTesting(generation));
    auto session = std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    capture().fullscreenSourceForTesting().keepReturn(PendingFullscreenReturn{session, {}, 1, {}});
    EXPECT_FALSE(capture().idleForRetirementForTesting(generation));
    capture().fullscreenSourceForTesting().keepReturn(std::nullopt);
    EXPECT_TRUE(capture().idleForRetirementForTesting(generation));
}

TEST_F(CaptureRouteTest, EachIdleCheckCountsEveryActivityButTheOnesItMayIgnore) {
    using Activity = CaptureActivity;
    const auto session =
        std::make_shared<NativeSpacesSession>(NativeSpaceStorage::newRun(), NativeSpacePolicy::ownerQualification);
    struct Case {
        const char* name;
        Activity activity;
        std::function<void(CaptureController&)> begin;
        std::function<void(CaptureController&)> end;
        bool retirementIdle;
        bool inspectionIdle;
        bool modeSwitchIdle;
    };
    const std::vector<Case> cases{
        {"stream", Activity::stream, [this](CaptureController&) { openStream({}, false); },
         [](CaptureController& capture) { capture.streamSlotForTesting().empty(); }, false, false, false},
        {"private display", Activity::privateDisplay,
         [](CaptureController& capture) { capture.setVirtualAdapterForTesting(std::make_shared<VTDesktopAdapter>()); },
         [](CaptureController& capture) { capture.setVirtualAdapterForTesting(nullptr); }, false, false, true},
        {"owned display session", Activity::ownedDisplaySession,
         [session](CaptureController& capture) { capture.ownedDisplayForTesting() = CaptureOwnedDisplay{.session = session}; },
         [](CaptureController& capture) { capture.ownedDisplayForTesting().reset(); }, true, true, true},
        {"fullscreen return", Activity::fullscreenReturn,
         [session](CaptureController& capture) {
             capture.fullscreenSourceForTesting().keepReturn(PendingFullscreenReturn{session, {}, 1, {}});
         },
         [](CaptureController& capture) { capture.fullscreenSourceForTesting().keepReturn(std::nullopt); }, false, true, true},
    };
    capture().setProcessArguments({"VantoroMac", "--probe-native-desktop-fit", "--desktop-qualified-checkpoint"});
    const auto inspectionAdmitted = [this] {
        try {
            capture().beginLocalDesktopInspectionMonitoring();
        } catch (const NativeSpaceFailure&) {
            return false;
        }
        capture().endLocalDesktopInspectionMonitoring();
        return true;
    };
    const auto modeSwitchAdmitted = [this] {
        try {
            capture().setNativeSpacesMode(true);
        } catch (const MacError&) {
            return false;
        }
        return true;
    };
    const int64_t generation = capture().generationForTesting();
    ASSERT_TRUE(capture().activitiesForTesting().empty());
    ASSERT_TRUE(capture().idleForRetirementForTesting(generation));
    ASSERT_TRUE(inspectionAdmitted());
    ASSERT_TRUE(modeSwitchAdmitted());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.begin(capture());
        const CaptureActivities activities = capture().activitiesForTesting();
        EXPECT_EQ(activities, CaptureActivities{c.activity});
        EXPECT_FALSE(activities.without({}).empty());
        EXPECT_TRUE(activities.without({c.activity}).empty());
        EXPECT_EQ(capture().idleForRetirementForTesting(capture().generationForTesting()), c.retirementIdle);
        EXPECT_EQ(inspectionAdmitted(), c.inspectionIdle);
        EXPECT_EQ(modeSwitchAdmitted(), c.modeSwitchIdle);
        c.end(capture());
        EXPECT_TRUE(capture().activitiesForTesting().empty());
    }
}

TEST_F(CaptureRouteTest, TheOwnedDisplayIsRecordedOnlyWhenItIsTheBoundPrivateDisplay) {
    VTDesktopAdapter adapter;
    NativeOwnedDisplayBinding binding;
    auto session = armedOwnedSession(adapter, binding);
    auto& owned = capture().ownedDisplayForTesting();

    // Without the binding it was prepared with nothing is checked, even a foreign display.
    VTDesktopAdapter foreign;
    foreign.setPhysicalDisplayID(77);
    owned = CaptureOwnedDisplay{.session = session};
    EXPECT_NO_THROW(owned->record(foreign));
    EXPECT_EQ(owned->surface, 0u);

    ASSERT_TRUE(runTask(adapter.adaptWithWidth(1280, 720, 2)));

    // A binding naming another serial: not this display.
    NativeOwnedDisplayBinding other = binding;
    other.serial += 1;
    owned = CaptureOwnedDisplay{.session = session, .binding = other};
    EXPECT_THROW(owned->record(adapter), NativeFullscreenSourceFailure);
    EXPECT_EQ(owned->surface, 0u);

    owned = CaptureOwnedDisplay{.session = session, .binding = binding};
    owned->record(adapter);
    const auto uuid = platform::DisplayServices::uuid(adapter.displayID());
    EXPECT_EQ(owned->surface, adapter.displayID());
    EXPECT_EQ(owned->surfaceUUID, uuid);
    const auto record =
        nlohmann::json::parse(testing::readAll(session->directory() / DurableJournal::kFileName)).at("ownedDisplay");
    EXPECT_EQ(record.at("surface"), adapter.displayID());
    EXPECT_EQ(record.at("surfaceUUID"), *uuid);

    // Once another display joins, the recorded preimage no longer holds.
    simulatedMac().transact([](sim::SimState& state) {
        sim::Display display;
        display.mode = {1920, 1080, 1920, 1080, 1};
        state.addDisplay(display);
    });
    EXPECT_THROW(owned->record(adapter), NativeFullscreenSourceFailure);
}

TEST_F(CaptureRouteTest, AStreamOnTheAdaptedPrivateDisplayResizesInPlaceForTheSameVirtualRequest) {
    const nlohmann::json request{{"virtual", true}, {"scale", 2}};
    // Nothing runs: no stream on a private display, and no route to read.
    auto facts = capture().inPlaceResize(request, {});
    EXPECT_FALSE(facts.streamsOnVirtualDisplay);
    EXPECT_TRUE(facts.fullscreenInvolved);
    EXPECT_FALSE(facts.resizesInPlace());

    auto adapter = std::make_shared<VTDesktopAdapter>();
    ASSERT_TRUE(runTask(adapter->adaptWithWidth(1280, 720, 2)));
    capture().setVirtualAdapterForTesting(adapter);
    capture().geometry().captureAtScale(2);
    openStream({}, false);
    facts = capture().inPlaceResize(request, {});
    EXPECT_TRUE(facts.streamsOnVirtualDisplay);
    EXPECT_FALSE(facts.fullscreenInvolved);
    EXPECT_FALSE(facts.frontmostCompatibilityApp);
    EXPECT_FALSE(facts.stopFailureHeld);
    EXPECT_EQ(facts.desktopScale, 2);
    EXPECT_TRUE(facts.resizesInPlace());

    // The request's members count only with their own types; the occasion passes unchanged.
    facts = capture().inPlaceResize({{"virtual", "true"}, {"scale", 2.0}}, {});
    EXPECT_FALSE(facts.requestedVirtual);
    EXPECT_EQ(facts.requestedScale, 0);
    EXPECT_FALSE(facts.resizesInPlace());
    facts = capture().inPlaceResize(request, {.restoringFit = true});
    EXPECT_EQ(facts.occasion, (CaptureInPlaceResize::Occasion{.restoringFit = true}));
    EXPECT_FALSE(facts.resizesInPlace());

    // A held cleanup of the last stop.
    runTask(capture().stopCoordinator().request(CaptureStopRequest{}, CaptureStopCoordinator::Origin::external,
                                                [](CaptureStopRequest) -> QCoro::Task<void> {
                                                    throw MacError::message("held");
                                                    co_return;
                                                }));
    ASSERT_TRUE(capture().lastStopFailure());
    facts = capture().inPlaceResize(request, {});
    EXPECT_TRUE(facts.stopFailureHeld);
    EXPECT_FALSE(facts.resizesInPlace());
}

TEST_F(CaptureRouteTest, CompatibilityAppsAndFullscreenSourcesKeepTheResizeOutOfPlace) {
    const nlohmann::json request{{"virtual", true}, {"scale", 1}};
    // A route on the physical display, which shows an ordinary desktop.
    auto physical = std::make_shared<VTDesktopAdapter>();
    physical->setPhysicalDisplayID(platform::DisplayServices::mainDisplayID());
    capture().setVirtualAdapterForTesting(physical);
    auto facts = capture().inPlaceResize(request, {});
    EXPECT_FALSE(facts.fullscreenInvolved);
    EXPECT_FALSE(facts.frontmostCompatibilityApp);

    const int32_t capCut = simulatedMac().transact([](sim::SimState& state) { return testing::SimScenario::addCapCut(state); });
    facts = capture().inPlaceResize(request, {});
    EXPECT_TRUE(facts.frontmostCompatibilityApp);
    EXPECT_FALSE(facts.recordedFullscreenCompatibilityApp);

    // A recorded native-fullscreen source of CapCut.
    NativeFullscreenOriginalState original;
    original.source.window = {4711, capCut, 1};
    capture().fullscreenSourceForTesting().replaceOriginalForTesting(original);
    facts = capture().inPlaceResize(request, {});
    EXPECT_TRUE(facts.fullscreenInvolved);
    EXPECT_TRUE(facts.recordedFullscreenCompatibilityApp);
    capture().fullscreenSourceForTesting().forgetOriginal();

    // An ordinary app in native full screen on the route's display, unrecorded.
    simulatedMac().transact([](sim::SimState& state) { testing::FullscreenSourceScenario::build(state); });
    facts = capture().inPlaceResize(request, {});
    EXPECT_TRUE(facts.fullscreenInvolved);
    EXPECT_FALSE(facts.frontmostCompatibilityApp);
    EXPECT_FALSE(facts.recordedFullscreenCompatibilityApp);
}

TEST_F(CaptureRouteTest, OnlyTheSystemsStopOfTheCurrentStreamAsksForAnExplicitResume) {
    EXPECT_FALSE(capture().requiresExplicitResume());
    auto stream = openStream({}, false);
    capture().streamDidStopForTesting(*stream, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain,
                                                                            platform::CaptureStreamError::failedToStart});
    EXPECT_FALSE(capture().requiresExplicitResume());
    capture().streamDidStopForTesting(*stream, platform::CaptureStreamError{platform::CaptureStreamError::streamDomain,
                                                                            platform::CaptureStreamError::systemStopped});
    EXPECT_TRUE(capture().requiresExplicitResume());

    openStream({}, false);
    EXPECT_FALSE(capture().requiresExplicitResume());
}

TEST_F(CaptureRouteTest, TheGeometryReportNamesHowThePlannedCanvasMetTheRequest) {
    struct Case {
        const char* name;
        std::optional<SourcePreservingCanvasPlan> plan;
        bool limited;
        const char* policy;
    };
    const Case cases[] = {
        {"no plan", std::nullopt, false, "requested-phone-hidpi"},
        {"the requested aspect", SourcePreservingCanvasPlan::make({1512, 982}, 1920, 1080, 2), false,
         "compatibility-source-dimensions-preserved"},
        {"the source's aspect", SourcePreservingCanvasPlan::make({2000, 2000}, 3840, 2160, 1), true, "original-aspect-fallback"},
        {"no canvas fits", SourcePreservingCanvasPlan::make({5000, 5000}, 3840, 2160, 1), true, "original-display-fallback"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.plan) {
            capture().geometry().planCanvas(*item.plan);
        } else {
            capture().geometry().dropCanvasPlan();
        }
        const auto report = capture().geometry().metadata();
        EXPECT_EQ(report.at("sourceFitLimited"), item.limited);
        EXPECT_EQ(report.at("sourceCanvasPolicy"), item.policy);
    }

    // Without an original size its two keys are the integer 0; the logical
    // size is that of the display the capture shows.
    auto report = capture().geometry().metadata();
    EXPECT_TRUE(report.at("originalLogicalWidth").is_number_integer());
    EXPECT_EQ(report.at("logicalWidth"), 0.0);
    EXPECT_EQ(report.size(), 13u);
    capture().geometry().showStream(1, {}, {});
    capture().geometry().recordOriginalSource(OriginalSourceDisplay{1, 0, {0, 0, 1512, 982}});
    capture().geometry().noteCanvasEvidence({{"windows", 2}});
    report = capture().geometry().metadata();
    EXPECT_TRUE(report.at("originalLogicalWidth").is_number_float());
    EXPECT_EQ(report.at("originalLogicalWidth"), 1512.0);
    EXPECT_EQ(report.at("logicalWidth"), 1512.0);
    EXPECT_EQ(report.at("logicalHeight"), 982.0);
    EXPECT_EQ(report.at("activeLayout"), (nlohmann::ordered_json{{"windows", 2}}));
}

}  // namespace
}  // namespace vantoro
