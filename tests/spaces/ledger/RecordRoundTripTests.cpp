#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/ReceiptSamples.h"
#include "tests/spaces/RecordSamples.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

struct RoundTrip {
    std::string first;
    std::string second;
    bool readEqualsOriginal = false;
};

// Write, read, write again.
template <typename Record>
RoundTrip roundTrip(const Record& sample) {
    RoundTrip out;
    out.first = platform::JsonWriter::write(sample.toJson());
    const Record read = Record::fromJson(platform::JsonFields::parse(out.first));
    out.second = platform::JsonWriter::write(read.toJson());
    out.readEqualsOriginal = read == sample;
    return out;
}

template <typename Record>
std::function<RoundTrip()> of(Record sample) {
    return [sample = std::move(sample)] { return roundTrip(sample); };
}

template <typename Record>
Record without(Record record, const std::function<void(Record&)>& clear) {
    clear(record);
    return record;
}

// Every record with an optional field appears twice: with each optional
// present, and with them absent.
TEST(RecordRoundTripTest, EveryStoredRecordReadsBackToItselfAndItsBytes) {
    using Observed = NativeOwnedDisplayObservedRetirement::Observation;
    const Observed read = sampleRetirementRead(3.25);
    struct Case {
        const char* record;
        std::function<RoundTrip()> run;
    };
    const Case cases[] = {
        {"Window", of(window(4294967295u, -12, ~0ULL))},
        {"Space", of(Space{~0ULL, 3, true})},
        {"Snapshot", of(twoDisplays())},
        {"Command create", of(Command::create(7))},
        {"Command move", of(Command::move(window(41), 10, 11))},
        {"Authority", of(Authority{~0ULL, 2, true})},
        {"FrameBox", of(FrameBox{-0.5, 1e-3, 999999.5, 1})},
        {"CompatLease", of(CompatLease{11, -2147483647 - 1})},
        {"Rect", of(Rect{-1.5, 2, 3.25, 4})},
        {"LocalSpaceAuthority", of(sampleLocal())},
        {"RawSpaceWindow", of(RawSpaceWindow{window(41), {10, 11}})},
        {"RawSpaceObservation", of(sampleObservation())},
        {"StableWindowTagEvidence", of(stickyEvidence().tags.back())},
        {"StickyHostQualification", of(stickyEvidence().qualification)},
        {"ProspectiveCreateEvidence", of(stickyEvidence())},
        {"ReviewedLegacyBridge", of(*sampleSetupNoDispatch().legacy)},
        {"SetupNoDispatchReceipt", of(sampleSetupNoDispatch())},
        {"SetupNoDispatchReceipt bare", of(without<SetupNoDispatchReceipt>(sampleSetupNoDispatch(), [](auto& r) { r.legacy.reset(); }))},
        {"MoveQualificationEvidence", of(sampleMoveQualification())},
        {"MoveQualificationEvidence bare", of(MoveQualificationEvidence{FrameBox{1, 2, 3, 4}})},
        {"LocalCreateAbandonment", of(sampleCreateAbandonment())},
        {"LocalCreateAbandonment bare", of(without<LocalCreateAbandonment>(sampleCreateAbandonment(), [](auto& r) { r.observation.reset(); }))},
        {"LocalCreateReview", of(sampleCreateReview())},
        {"FreshLocalRestoreMove", of(FreshLocalRestoreMove{window(41), 11, 10})},
        {"LocalUnknownReverseReview", of(sampleReverseReview())},
        {"MoveDispatchTelemetry returned", of(sampleMoveDispatch())},
        {"MoveDispatchTelemetry armed", of(MoveDispatchTelemetry{MoveDispatchTelemetry::Stage::armed})},
        {"LocalRecoveryChildRetirement", of(sampleRecoveryRetirement())},
        {"Intent", of(sampleFullIntent())},
        {"Intent bare", of(preparedIntent("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", Command::create(2)))},
        {"FrameIntent", of(sampleFullFrameIntent())},
        {"FrameIntent bare", of(sampleFullLedger().frames->back())},
        {"NativeFullscreenSource", of(*sampleFullBinding().source)},
        {"NativeFullscreenOriginalMode", of(sampleFullBinding().mode)},
        {"NativeOwnedDisplayRecoveryIdentity", of(*sampleFullBinding().recoveryIdentity)},
        {"NativeOwnedDisplayBinding", of(sampleFullBinding())},
        {"NativeOwnedDisplayBinding bare", of(ownedBinding())},
        {"NativeOwnedDisplayRelease", of(*sampleFullPreparation().released)},
        {"NativeOwnedDisplayPreparation", of(sampleFullPreparation())},
        {"NativeOwnedDisplayPreparation bare", of(NativeOwnedDisplayPreparation{ownedBinding()})},
        {"Ledger", of(sampleFullLedger())},
        {"Ledger bare", of(ledgerOf({}))},
        {"NativeOwnedDisplayOwnerAbsence::Proof", of(read.ownerProof)},
        {"NativeOwnedDisplayObservedRetirement::Physical", of(read.physical)},
        {"NativeOwnedDisplayObservedRetirement::Display", of(read.online.back())},
        {"NativeOwnedDisplayObservedRetirement::Observation", of(read)},
        {"NativeOwnedDisplayObservedRetirement::Receipt", of(sampleObservedRetirement())},
        {"FullscreenForeground", of(*sampleFullscreenRetirement().foreground)},
        {"FullscreenRetirementReceipt", of(sampleFullscreenRetirement())},
        {"FullscreenRetirementReceipt bare",
         of(without<FullscreenRetirementReceipt>(sampleFullscreenRetirement(), [](auto& r) { r.foreground.reset(); }))},
        {"NativeCensusReturnRetirement::Receipt", of(sampleCensusReturn())},
        {"NativeCensusReturnRetirement::Receipt bare",
         of(without<NativeCensusReturnRetirement::Receipt>(sampleCensusReturn(), [](auto& r) { r.added.reset(); }))},
        {"NativeEmptyCensusRetirement::Receipt", of(sampleEmptyCensus())},
        {"NativeOwnerArrangementRetirement::CurrentWindow", of(sampleOwnerArrangement().observation.windows.back())},
        {"NativeOwnerArrangementRetirement::Observation", of(sampleOwnerArrangement().observation)},
        {"NativeOwnerArrangementRetirement::Receipt", of(sampleOwnerArrangement())},
        {"NativeClosedFrameReview::AXRow", of(sampleClosedFrame().observation.ax.back())},
        {"NativeClosedFrameReview::Observation", of(sampleClosedFrame().observation)},
        {"NativeClosedFrameReview::Receipt", of(sampleClosedFrame())},
        {"NativeOriginalFrameReview::Receipt", of(sampleOriginalFrame())},
        {"NativeOriginalFrameReview::Receipt bare",
         of(without<NativeOriginalFrameReview::Receipt>(sampleOriginalFrame(), [](auto& r) { r.reviewKind.reset(); }))},
        {"NativePartialFrameRestoreReview::Receipt", of(samplePartialFrame())},
        {"NativeDesktopVisitReview::Review", of(sampleVisitReview())},
        {"NativeDesktopVisitReview::Review bare", of(without<NativeDesktopVisitReview::Review>(sampleVisitReview(), [](auto& r) {
             r.historicalTarget.reset();
             r.observationSHA256.reset();
         }))},
        {"NativeDesktopVisitReview::ReturnRequest", of(sampleReturnRequest())},
        {"NativeDesktopVisitReview::ReturnComplete", of(sampleReturnComplete())},
        {"NativeFullscreenCleanupNavigation", of(*sampleTeardownBinding().navigation)},
        {"NativeFullscreenTeardownBinding", of(sampleTeardownBinding())},
        {"NativeFullscreenTeardownBinding bare",
         of(without<NativeFullscreenTeardownBinding>(sampleTeardownBinding(), [](auto& r) { r.navigation.reset(); }))},
        {"NativeMirrorRouteObservation", of(sampleTopology())},
        {"NativeFullscreenAliveReview::AliveRead", of(sampleAliveReview().reads.back())},
        {"NativeFullscreenAliveReview", of(sampleAliveReview())},
        {"NativeFullscreenAliveReview bare",
         of(without<NativeFullscreenAliveReview>(sampleAliveReview(), [](auto& r) { r.confirmedReturnSHA256.reset(); }))},
        {"NativeFullscreenReleaseRetirement::AbsentReleaseRead", of(sampleReleaseRetirement().reads.back())},
        {"NativeFullscreenReleaseRetirement", of(sampleReleaseRetirement())},
    };
    for (const auto& c : cases) {
        const RoundTrip result = c.run();
        EXPECT_TRUE(result.readEqualsOriginal) << c.record << ": " << result.first;
        EXPECT_EQ(result.second, result.first) << c.record;
    }
}

}  // namespace
