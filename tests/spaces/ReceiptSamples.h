#pragma once

// Samples of the review and retirement receipts with every optional field
// present, for the tests that pin their bytes and their round trip.

#include <string>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReviewRecords.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewReceipt.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"
#include "tests/spaces/RecordSamples.h"

namespace vantoro::testing {

inline constexpr const char* kParentRun = "D1111111-2222-4333-8444-555555555555";
inline constexpr const char* kChildRun = "E1111111-2222-4333-8444-555555555555";
// A manifest's bytes with a byte outside ASCII, so base64 is exercised.
inline const std::string kManifestBytes = std::string("{\"version\":\"0.1.77\"}\n\xfe", 22);

inline NativeCensusReturnRetirement::Receipt sampleCensusReturn() {
    NativeCensusReturnRetirement::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.visitSHA256 = std::string(64, '1');
    receipt.intentsSHA256 = std::string(64, '2');
    receipt.baselineSHA256 = std::string(64, '3');
    receipt.extrasSHA256 = {{"census-baseline.json", std::string(64, '4')}};
    receipt.originalSourceManifest = kManifestBytes;
    receipt.originalSourceSHA256 = std::string(64, '5');
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.source = NativeFullscreenSource{window(51, 800), 12};
    receipt.observation = twoDisplays();
    receipt.observationSHA256 = std::string(64, '7');
    receipt.current = 10;
    receipt.removed = {window(60, 900), window(61, 900)};
    receipt.local = LocalSpaceAuthority{9, 0};
    receipt.added = std::vector<Window>{window(70)};
    return receipt;
}

inline NativeEmptyCensusRetirement::Receipt sampleEmptyCensus() {
    NativeEmptyCensusRetirement::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.ledgerSHA256 = std::string(64, '1');
    receipt.intentsSHA256 = std::string(64, '2');
    receipt.baselineSHA256 = std::string(64, '3');
    receipt.extrasSHA256 = {{"census-baseline.json", std::string(64, '4')}};
    receipt.originalSourceManifest = kManifestBytes;
    receipt.originalSourceSHA256 = std::string(64, '5');
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.observation = twoDisplays();
    receipt.observationSHA256 = std::string(64, '7');
    receipt.current = 11;
    receipt.local = LocalSpaceAuthority{9, 0};
    return receipt;
}

inline NativeOwnerArrangementRetirement::Receipt sampleOwnerArrangement() {
    NativeOwnerArrangementRetirement::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.journalRun = uuid(kChildRun);
    receipt.ledgerSHA256 = std::string(64, '1');
    receipt.priorEmptyVisitsSHA256 = std::string(64, '2');
    receipt.fingerprints = {{"intents.json", std::string(64, '1')}, {"visits.json", std::string(64, '3')}};
    receipt.reviewerSourceManifest = kManifestBytes;
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.local = sampleLocal();
    receipt.observation.raw = sampleObservation();
    receipt.observation.windows = {{window(41), FrameBox{0, 25, 800, 600}}, {window(42), FrameBox{-10.5, 30, 640, 480.25}}};
    receipt.observation.absentIDs = {43, 44};
    receipt.observation.display = 1;
    receipt.observation.current = 10;
    receipt.observation.frontPID = 700;
    receipt.observationSHA256 = std::string(64, '7');
    return receipt;
}

inline NativeClosedFrameReview::Receipt sampleClosedFrame() {
    NativeClosedFrameReview::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.journalRun = uuid(kChildRun);
    receipt.frameID = uuid("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    receipt.sourceLedger = std::string("{\"format\":2}\0", 13);
    receipt.sourceLedgerSHA256 = std::string(64, '1');
    receipt.ownerReceipt = kManifestBytes;
    receipt.ownerReceiptSHA256 = std::string(64, '2');
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.disposition = "closed";
    receipt.historicalReverseOutcome = "unknown";
    receipt.observation.window = window(42);
    receipt.observation.bundle = "com.example.editor";
    receipt.observation.raw = sampleObservation();
    receipt.observation.ax = {{41, 0, "AXWindow", 0, "AXStandardWindow", 0, "Notes", 0, "AXApplication", 0},
                              {0, -25212, "", -25212, "", -25205, "", -25212, "", -1}};
    receipt.observation.current = 11;
    receipt.observation.frontPID = -1;
    receipt.observationSHA256 = std::string(64, '7');
    receipt.local = sampleLocal();
    return receipt;
}

inline NativeOriginalFrameReview::Receipt sampleOriginalFrame() {
    NativeOriginalFrameReview::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.journalRun = uuid(kChildRun);
    receipt.frameID = uuid("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    receipt.sourceLedger = std::string("{\"format\":2}\0", 13);
    receipt.sourceLedgerSHA256 = std::string(64, '1');
    receipt.originalSourceManifest = kManifestBytes;
    receipt.originalSourceSHA256 = std::string(64, '2');
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.historicalOutcome = "unknown";
    receipt.remainingFrameAuthority = "relinquished";
    receipt.observation = twoDisplays();
    receipt.observationSHA256 = std::string(64, '7');
    receipt.current = 11;
    receipt.observedFrame = FrameBox{10, 30, 640, 480.5};
    receipt.local = sampleLocal();
    receipt.reviewKind = NativeOriginalFrameReview::ReviewKind::currentOwnerFrame;
    return receipt;
}

inline NativePartialFrameRestoreReview::Receipt samplePartialFrame() {
    NativePartialFrameRestoreReview::Receipt receipt;
    receipt.parentRun = uuid(kParentRun);
    receipt.frameID = uuid("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    receipt.sourceLedger = std::string("{\"format\":2}\0", 13);
    receipt.sourceLedgerSHA256 = std::string(64, '1');
    receipt.ownerReceipt = "owner receipt";
    receipt.ownerReceiptSHA256 = std::string(64, '2');
    receipt.failedSourceManifest = kManifestBytes;
    receipt.failedSourceSHA256 = std::string(64, '3');
    receipt.evidence = {{"frame.log", std::string("\x01\x02", 2)}, {"screen.txt", "partial"}};
    receipt.evidenceSHA256 = std::string(64, '4');
    receipt.reviewerSourceSHA256 = std::string(64, '6');
    receipt.osBuild = "23A344";
    receipt.historicalReverseOutcome = "unknown";
    receipt.freshAuthority = "none";
    receipt.observation = twoDisplays();
    receipt.observationSHA256 = std::string(64, '7');
    receipt.current = 11;
    receipt.observedFrame = FrameBox{10, 30, 320, 240};
    receipt.targetFrame = FrameBox{10, 30, 640, 480};
    receipt.local = sampleLocal();
    return receipt;
}

inline NativeDesktopVisitReview::Review sampleVisitReview() {
    NativeDesktopVisitReview::Review review;
    review.parentRun = uuid(kParentRun);
    review.filename = "desktop-visit-review.json";
    review.visitSHA256 = std::string(64, '1');
    review.intentsSHA256 = std::string(64, '2');
    review.baselineSHA256 = std::string(64, '3');
    review.parentExtraSHA256 = {{"census-baseline.json", std::string(64, '4')}};
    review.originalSourceManifest = kManifestBytes;
    review.originalSourceSHA256 = std::string(64, '5');
    review.reviewerSourceSHA256 = std::string(64, '6');
    review.osBuild = "23A344";
    review.historicalOutcome = "unknown";
    review.remainingOldAuthority = "relinquished";
    review.source = NativeFullscreenSource{window(51, 800), 12};
    review.navigationFrame = FrameBox{0, 0, 1920, 1080};
    review.observation = twoDisplays();
    review.current = 12;
    review.childRun = uuid(kChildRun);
    review.local = sampleLocal();
    review.historicalTarget = 11;
    review.observationSHA256 = std::string(64, '7');
    return review;
}

inline NativeDesktopVisitReview::ReturnRequest sampleReturnRequest() {
    return NativeDesktopVisitReview::ReturnRequest{1, std::string(64, '1'), uuid(kParentRun), 10, 12, twoDisplays(), sampleLocal(),
                                                   std::string(64, '6')};
}

inline NativeDesktopVisitReview::ReturnComplete sampleReturnComplete() {
    return NativeDesktopVisitReview::ReturnComplete{
        1, std::string(64, '2'), std::string(64, '1'), twoDisplays(), 12, std::string(64, '6'), FrameBox{0, 0, 1920, 1080}, true};
}

inline NativeFullscreenTeardownBinding sampleTeardownBinding() {
    NativeFullscreenTeardownBinding binding;
    binding.adapterID = uuid("3C2B1A09-8F7E-4D6C-9B5A-493827160504");
    binding.source = NativeFullscreenSource{window(51, 800), 12};
    binding.physical = 1;
    binding.virtualDisplay = 9;
    binding.generation = 4;
    binding.inputEpoch = 6;
    binding.frame = Rect{0, 0, 1920, 1080};
    binding.viewport = Rect{0, 25, 1920, 1055};
    binding.mode = NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7};
    binding.osBuild = "23A344";
    binding.sourceSHA256 = std::string(64, 'a');
    binding.ownedPreimage = preimage(1, 9);
    binding.navigation = NativeFullscreenCleanupNavigation{12, 800, 1'700'000'000'000'000ULL, true};
    return binding;
}

inline NativeMirrorRouteObservation sampleTopology() {
    return NativeMirrorRouteObservation{twoDisplays().spaces, {1, 2}, {{2, 1}}, {{1, 12}, {2, 20}}};
}

inline NativeFullscreenAliveReview sampleAliveReview() {
    NativeFullscreenAliveReview review;
    review.originalJournalSHA256 = std::string(64, '1');
    review.binding = sampleTeardownBinding();
    review.disposition = "alive";
    review.originalRunVerified = true;
    review.selectionIssued = false;
    review.reviewerOSBuild = "23A344";
    review.reviewerSourceSHA256 = std::string(64, '6');
    review.forwardSHA256 = std::string(64, '2');
    review.effectsSHA256 = std::string(64, '3');
    review.confirmedReturnSHA256 = std::string(64, '4');
    NativeFullscreenAliveReview::AliveRead read;
    read.sampledAtUptime = 100.25;
    read.source = review.binding.source;
    read.frame = Rect{0, 0, 1920, 1080};
    read.viewport = Rect{0, 25, 1920, 1055};
    read.mode = review.binding.mode;
    read.topology = sampleTopology();
    read.foregroundPID = 800;
    read.foregroundEpoch = 1'700'000'000'000'000ULL;
    review.reads = {read, read};
    review.reads.back().sampledAtUptime = 101.5;
    return review;
}

inline NativeFullscreenReleaseRetirement sampleReleaseRetirement() {
    NativeFullscreenReleaseRetirement retirement;
    retirement.originalJournalSHA256 = std::string(64, '1');
    retirement.binding = sampleTeardownBinding();
    retirement.disposition = "released";
    retirement.historicalReleaseOutcome = "unknown";
    retirement.sourceDisposition = "source-ended";
    retirement.originalRunVerified = true;
    retirement.originalSourceFrameVerified = false;
    retirement.reviewerOSBuild = "23A344";
    retirement.reviewerSourceSHA256 = std::string(64, '6');
    NativeFullscreenReleaseRetirement::AbsentReleaseRead read;
    read.sampledAtUptime = 50.5;
    read.physical = 1;
    read.online = {1, 4};
    read.mirror = 0;
    read.currentSpace = 10;
    read.viewport = Rect{0, 25, 1920, 1055};
    read.mode = NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7};
    read.sourcePIDAbsent = true;
    read.sourceWindowAbsent = true;
    read.censusCount = 3;
    read.censusSHA256 = std::string(64, '5');
    retirement.reads = {read};
    return retirement;
}

}  // namespace vantoro::testing
