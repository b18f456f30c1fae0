#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

using namespace vantoro;

namespace {

using Case = NativeSpaceFailure::Case;

TEST(NativeSpaceFailureTest, EveryCaseHasItsSentence) {
    const struct {
        NativeSpaceFailure failure;
        const char* message;
    } cases[] = {
        {NativeSpaceFailure::ax("AXRole", -25204), "AXRole could not be read (AX -25204)."},
        {NativeSpaceFailure::missionControlPreparation(1, -1), "Mission Control verification failed (stage 1, code -1)."},
        {NativeSpaceFailure::censusIdentity(3, std::nullopt, std::nullopt),
         "Window census changed (stage 3, id none, pid none). Local details were kept."},
        {NativeSpaceFailure::windowIdentity(7, 41, 700),
         "Exact window verification failed (stage 7, id 41, pid 700). No identity authority was relaxed."},
        {NativeSpaceFailure::censusIdentity(6, 812, 4194400),
         "Window census changed (stage 6, id 812, pid 4194400). Local details were kept."},
        {NativeSpaceFailure::censusEvidence("id=5"), "Desktop census is incomplete. id=5"},
        {NativeSpaceFailure::frameInitialChanged({}, {}), "The window geometry changed before its first frame write. No frame write was issued."},
        {NativeSpaceFailure::frameDispatchChanged({}, {1, 2, 3, 4}),
         "The window geometry changed before its next frame write. No further frame write was issued."},
        {NativeSpaceFailure(Case::disabled), "Native desktop effects are off until a local action enables them."},
        {NativeSpaceFailure(Case::unsupported), "The required native desktop capability could not be verified."},
        {NativeSpaceFailure(Case::ambiguous), "Mission Control desktop elements are ambiguous."},
        {NativeSpaceFailure(Case::cancelled), "Desktop arrangement yielded to input or a changed operation."},
        {NativeSpaceFailure(Case::unknown), "A desktop effect was not confirmed. It will not be replayed."},
        {NativeSpaceFailure(Case::identityChanged), "The exact window or process identity changed."},
        {NativeSpaceFailure(Case::capacity), "The two-window layout could not fit or exceeded its finite operation bound."},
        {NativeSpaceFailure(Case::censusTimedOut), "The complete window census exceeded its three-second bound."},
        {NativeSpaceFailure(Case::incompleteCensus), "Some ordinary app windows could not be matched to exact AX window IDs."},
        {NativeSpaceFailure(Case::setupNotDispatched), "Desktop setup stopped before any window move was sent. No move was retried."},
        {NativeSpaceFailure(Case::missionControlUnavailable), "Mission Control is no longer available for this desktop action."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.errorDescription(), c.message);
        EXPECT_STREQ(c.failure.what(), c.message);
    }
}

TEST(NativeSpaceFailureTest, CensusEvidenceKeepsItsFirst1024Characters) {
    const std::string evidence = std::string(1023, 'e') + "\u00e9" + std::string(976, 'x');
    const std::string message = NativeSpaceFailure::censusEvidence(evidence).errorDescription();
    EXPECT_EQ(message, "Desktop census is incomplete. " + std::string(1023, 'e') + "\u00e9");
}

TEST(NativeSpaceFailureTest, FailuresAreEqualByCaseAndPayload) {
    EXPECT_EQ(NativeSpaceFailure(Case::unknown), Case::unknown);
    EXPECT_EQ(NativeSpaceFailure::windowIdentity(2, 41, 700), NativeSpaceFailure::windowIdentity(2, 41, 700));
    EXPECT_FALSE(NativeSpaceFailure::windowIdentity(2, 41, 700) == NativeSpaceFailure::windowIdentity(3, 41, 700));
}

}  // namespace
