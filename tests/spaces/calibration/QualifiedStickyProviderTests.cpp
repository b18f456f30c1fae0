#include <gtest/gtest.h>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationRun.h"
#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/calibration/StickyTagReader.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using testing::stickyEvidence;

constexpr uint64_t kStickyBit = 0x800;

// An app with two windows of its own and a palette shown on all Spaces.
class QualifiedStickyProviderTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        const auto numbers = simulatedMac().transact([](sim::SimState& state) {
            const int32_t pid = state.addApp(sim::RunningApp{.bundleIdentifier = "com.example.editor", .name = "Editor"});
            std::vector<uint32_t> added;
            for (const uint64_t tags : {uint64_t{0x1}, uint64_t{0x2}, kStickyBit | 0x1}) {
                added.push_back(state.addWindow(sim::Window{.ownerPid = pid, .frame = {0, 0, 300, 200}, .tags = tags}));
            }
            return std::pair{pid, added};
        });
        const int32_t pid = numbers.first;
        for (uint32_t number : numbers.second) windows_.push_back(Window{number, pid, VTNativeSpaceBridge::processEpoch(pid)});
        for (const auto& w : windows_) before_.membership[w] = {10};
        before_.spaces = {Space{10, 1, true}};
        qualification_ = stickyEvidence().qualification;
    }

    NativeQualifiedStickyProvider provider() const {
        return NativeQualifiedStickyProvider(qualification_, &StickyTagReader::read);
    }

    std::vector<Window> windows_;
    Snapshot before_;
    StickyHostQualification qualification_;
};

TEST_F(QualifiedStickyProviderTest, TheEvidenceTellsTheWindowsShownOnAllSpacesFromTheControlledOnes) {
    const std::set<Window> controlled{windows_[0], windows_[1]};
    const ProspectiveCreateEvidence evidence = provider().classify(before_, controlled);
    EXPECT_EQ(evidence.version, 1);
    EXPECT_EQ(evidence.before, before_);
    EXPECT_EQ(evidence.controlled, controlled);
    EXPECT_EQ(evidence.qualification, qualification_);
    ASSERT_EQ(evidence.tags.size(), 3u);
    EXPECT_EQ(evidence.tags[2], (StableWindowTagEvidence{windows_[2], kStickyBit | 0x1, kStickyBit | 0x1}));
    EXPECT_EQ(evidence.validate(qualification_.osBuild, qualification_.nativeSourceSHA256), std::set<Window>{windows_[2]});
}

TEST_F(QualifiedStickyProviderTest, AControlledStickyWindowOrAWindowThatChangedIsRefused) {
    const auto evidence = provider().classify(before_, {windows_[0], windows_[2]});
    try {
        evidence.validate(qualification_.osBuild, qualification_.nativeSourceSHA256);
        FAIL() << "a controlled window shown on all Spaces was accepted";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.value(), JournalError::Case::invalidProof);
    }

    simulatedMac().transact([&](sim::SimState& state) { state.closeWindow(windows_[1].id); });
    try {
        provider().classify(before_, {windows_[0]});
        FAIL() << "a window that is gone was classified";
    } catch (const OwnedStickyCalibrationFailure& failure) {
        EXPECT_EQ(failure.value(), OwnedStickyCalibrationFailure::Case::changed);
    }
}

// The host's cached qualification serves allocation without any child (a
// child of this test program would not be the application).
TEST_F(QualifiedStickyProviderTest, PrepareServesTheCachedQualificationOfThisHostWithoutAChild) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    qualification_.osBuild = host.osBuild;
    qualification_.nativeSourceSHA256 = host.nativeSourceSHA256;
    StickyQualificationCache::write(qualification_);
    auto adapter = std::make_shared<NativeSpaceAdapter>(NativeSpacePolicy::disabled, std::nullopt);

    const auto prepared = testing::runTask(NativeOwnedStickyCalibration::prepare(adapter, 1, [] { return true; }));
    EXPECT_EQ(prepared.qualification(), qualification_);
    EXPECT_FALSE(NativeOwnedStickyCalibration::busy());
    EXPECT_FALSE(OwnedStickyCalibrationRun::lastEvidence());
    const std::set<Window> controlled{windows_[0]};
    const auto evidence = prepared.classify(before_, controlled);
    EXPECT_EQ(evidence.validate(host.osBuild, host.nativeSourceSHA256), std::set<Window>{windows_[2]});

    // A display without a desktop is refused before the cache is looked at.
    try {
        testing::runTask(NativeOwnedStickyCalibration::prepare(adapter, 9, [] { return true; }));
        FAIL() << "a display that does not exist was qualified";
    } catch (const OwnedStickyCalibrationFailure& failure) {
        EXPECT_EQ(failure.value(), OwnedStickyCalibrationFailure::Case::unavailable);
    }
}

}  // namespace
}  // namespace vantoro
