#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/JournalRecordSamples.h"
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
        {"DesktopVisitRecord", of(sampleVisit())},
        {"DesktopVisitRecord bare", of(sampleVisitLedger().visits.back())},
        {"DesktopVisitLedger", of(sampleVisitLedger())},
        {"DesktopVisitLedger bare", of(without<DesktopVisitLedger>(sampleVisitLedger(), [](auto& r) { r.continuations.reset(); }))},
        {"FullscreenAdaptationOrigin", of(sampleAdaptationOrigin())},
        {"FullscreenNavigationRecord", of(sampleNavigation())},
        {"FullscreenNavigationRecord bare",
         of(without<FullscreenNavigationRecord>(sampleNavigation(), [](auto& r) { r.adaptationOrigin.reset(); }))},
        {"FullscreenNavigationLedger", of(FullscreenNavigationLedger{1, {sampleNavigation(), sampleNavigation()}})},
        {"NativeFullscreenFinalVerification", of(*sampleTeardownLedger().finalVerification)},
        {"NativeFullscreenTeardownLedger::Entry", of(sampleTeardownLedger().entries.front())},
        {"NativeFullscreenTeardownLedger::Entry bare", of(sampleTeardownLedger().entries.back())},
        {"NativeFullscreenTeardownLedger", of(sampleTeardownLedger())},
        {"NativeFullscreenTeardownLedger bare", of(without<NativeFullscreenTeardownLedger>(sampleTeardownLedger(), [](auto& r) {
             r.minimumReader.reset();
             r.finalVerification.reset();
             r.displayOnlyNavigation.reset();
         }))},
        {"NativeSpaceCensusEntry", of(sampleCensusFailure().missing.front())},
        {"NativeSpaceCensusEntry bare", of(sampleCensusFailure().missing.back())},
        {"NativeSpaceCensusAX", of(sampleCensusFailure().ax.back())},
        {"NativeSpaceCensusFailure", of(sampleCensusFailure())},
        {"NativeSpaceIdentityReport", of(sampleIdentityReport())},
        {"NativeSpaceIdentityReport bare", of(NativeSpaceIdentityReport{1, 2})},
        {"MissionControlNumericNode", of(sampleMissionControl().nodes.back())},
        {"MissionControlNumericNode bare", of(sampleMissionControl().nodes.front())},
        {"MissionControlNumericReport", of(sampleMissionControl())},
        {"NativeMirrorRouteReadback", of(sampleMirrorReadback())},
        {"OwnedStickyFixtureSample", of(OwnedStickyFixtureSample{true, stickyEvidence().tags.back()})},
    };
    for (const auto& c : cases) {
        const RoundTrip result = c.run();
        EXPECT_TRUE(result.readEqualsOriginal) << c.record << ": " << result.first;
        EXPECT_EQ(result.second, result.first) << c.record;
    }
}

// The message a reader throws when `key` of the sample's JSON holds a number.
template <typename Record>
std::function<std::string()> misreadOf(Record sample, const char* key) {
    return [sample = std::move(sample), key] {
        platform::JsonFields::Json json = platform::JsonFields::parse(platform::JsonWriter::write(sample.toJson()));
        if (key) json[key] = 5;
        else json = 5;
        try {
            Record::fromJson(json);
        } catch (const platform::DecodingError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
}

// A reader names what it could not read the way it always has: a list by its
// key, a window list and a record by their own words.
TEST(RecordRoundTripTest, ReadersKeepTheirErrors) {
    struct Case {
        const char* what;
        std::function<std::string()> run;
        const char* expected;
    };
    const Case cases[] = {
        {"ledger intents", misreadOf(sampleFullLedger(), "intents"), "intents is not an array."},
        {"ledger frames", misreadOf(sampleFullLedger(), "frames"), "frames is not an array."},
        {"receipt reads", misreadOf(sampleObservedRetirement(), "reads"), "reads is not an array."},
        {"release reads online", misreadOf(sampleReleaseRetirement().reads.back(), "online"), "online is not an array."},
        {"census return removed", misreadOf(sampleCensusReturn(), "removed"), "A window list is not an array."},
        {"census return added", misreadOf(sampleCensusReturn(), "added"), "A window list is not an array."},
        {"partial-frame evidence", misreadOf(samplePartialFrame(), "evidence"), "evidence is not an object."},
        {"desktop-visit review", misreadOf(sampleVisitReview(), nullptr), "A desktop-visit review is not an object."},
        {"accessibility row", misreadOf(sampleClosedFrame().observation.ax.back(), nullptr), "An accessibility row is not an object."},
        {"review kind", misreadOf(sampleOriginalFrame(), "reviewKind"), "A value is not a string."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

}  // namespace
