#pragma once

// Samples of the stored records with every optional field present, for the
// tests that pin their bytes and their round trip.

#include <string>

#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "tests/spaces/SpacesFixtures.h"

namespace vantoro::testing {

inline LocalSpaceAuthority sampleLocal() { return LocalSpaceAuthority{8, 4}; }

inline RawSpaceObservation sampleObservation() { return rawObservation(twoDisplays().spaces, twoDisplays().membership, {77}); }

inline BridgeMoveResult sampleBridgeResult() { return {{"moved", 1}, {"status", -2}}; }

inline SetupNoDispatchReceipt sampleSetupNoDispatch() {
    SetupNoDispatchReceipt receipt;
    receipt.sourceJournal = std::string("{\"format\":1}\0\xff", 14);
    receipt.sourceJournalSHA256 = SetupNoDispatchReceipt::digest(receipt.sourceJournal);
    receipt.legacy = ReviewedLegacyBridge{std::string(64, 'b'), std::string(64, 'c')};
    receipt.observation = sampleObservation();
    receipt.sourceFrame = FrameBox{1, 2, 300, 400};
    receipt.targetCompatibility = -7;
    receipt.authority = Authority{7, 3, false};
    receipt.missingHistoricalWindows = {window(44), window(45, 9, 10)};
    return receipt;
}

inline MoveQualificationEvidence sampleMoveQualification() {
    return MoveQualificationEvidence{FrameBox{1, 2, 3, 4}, FrameBox{5, 6, 7, 8}, sampleBridgeResult(), sampleObservation()};
}

inline LocalCreateAbandonment sampleCreateAbandonment() {
    return LocalCreateAbandonment{sampleObservation(), sampleLocal(), {window(41)}, {11, 20}};
}

inline LocalCreateReview sampleCreateReview() { return LocalCreateReview{21, sampleObservation(), sampleLocal(), 2, 1, {window(46)}}; }

inline LocalUnknownReverseReview sampleReverseReview() {
    LocalUnknownReverseReview review;
    review.selected = uuid("11111111-2222-4333-8444-555555555555");
    review.sourceJournal = "journal bytes";
    review.sourceSHA256 = std::string(64, 'd');
    review.observation = sampleObservation();
    review.local = sampleLocal();
    review.freshMoves = {FreshLocalRestoreMove{window(41), 11, 10}};
    review.skipped = {{42, "moved by the user"}};
    return review;
}

inline MoveDispatchTelemetry sampleMoveDispatch() {
    return MoveDispatchTelemetry{MoveDispatchTelemetry::Stage::returned, sampleBridgeResult()};
}

inline LocalRecoveryChildRetirement sampleRecoveryRetirement() {
    LocalRecoveryChildRetirement retirement;
    retirement.selected = uuid("21111111-2222-4333-8444-555555555555");
    retirement.parentRun = uuid("31111111-2222-4333-8444-555555555555");
    retirement.parentSelected = uuid("41111111-2222-4333-8444-555555555555");
    retirement.parentSourceSHA256 = std::string(64, 'e');
    retirement.sourceJournal = "child journal";
    retirement.sourceSHA256 = std::string(64, 'f');
    retirement.observation = sampleObservation();
    retirement.local = sampleLocal();
    retirement.historicalOutcome = "confirmed";
    return retirement;
}

// A move intent with every optional field present.
inline Intent sampleFullIntent() {
    Intent intent = confirmedMove("6B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(41), 10, 11);
    intent.reverseOf = uuid("7B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    intent.compatLease = CompatLease{11, -3};
    intent.relinquished = false;
    intent.setupNoDispatch = sampleSetupNoDispatch();
    intent.moveQualification = sampleMoveQualification();
    intent.localCreateAbandonment = sampleCreateAbandonment();
    intent.localCreateReview = sampleCreateReview();
    intent.prospectiveCreate = stickyEvidence();
    intent.localReverseReview = sampleReverseReview();
    intent.moveDispatch = sampleMoveDispatch();
    intent.localRecoveryRetirement = sampleRecoveryRetirement();
    return intent;
}

inline FrameIntent sampleFullFrameIntent() {
    FrameIntent frame = appliedFrameIntent("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", window(42), 11, Rect{5.5, -6, 700, 500});
    frame.restored = true;
    frame.moveRestoreOf = uuid("6B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    frame.dispatchFrame = FrameBox{5, -6, 701, 499.25};
    return frame;
}

inline NativeOwnedDisplayBinding sampleFullBinding() {
    NativeOwnedDisplayBinding binding = ownedBinding();
    binding.source = NativeFullscreenSource{window(51, 800), 12};
    binding.inputEpoch = 6;
    binding.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity{108, "host-uuid", "physical-uuid"};
    return binding;
}

// An owned-display record that was armed, observed and released.
inline NativeOwnedDisplayPreparation sampleFullPreparation() {
    NativeOwnedDisplayPreparation preparation{sampleFullBinding()};
    preparation.dispatchArmed = true;
    preparation.surface = 9;
    preparation.surfaceUUID = kSurfaceUUID;
    preparation.ownedPreimage = preimage(1, 9);
    preparation.released = releaseOf(preparation);
    return preparation;
}

// A ledger holding every kind of record the run journal stores.
inline Ledger sampleFullLedger() {
    Ledger ledger = ledgerOf({sampleFullIntent(), preparedIntent("9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10", Command::create(2))}, 2);
    FrameIntent bare;
    bare.id = uuid("AB0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    bare.window = window(43);
    bare.original = FrameBox{100, 100, 800, 600};
    bare.requested = FrameBox{756, 0, 756, 982};
    ledger.frames = std::vector<FrameIntent>{sampleFullFrameIntent(), bare};
    ledger.ownedDisplay = sampleFullPreparation();
    return ledger;
}

inline NativeOwnedDisplayObservedRetirement::Observation sampleRetirementRead(double uptime) {
    NativeOwnedDisplayObservedRetirement::Observation read;
    read.uptime = uptime;
    read.ownerAbsent = true;
    read.ownerProof = NativeOwnedDisplayOwnerAbsence::Proof{100, 1'700'000'000'000'000ULL, -1, 0, -1, 0, 200, 200, 0, 64, 5, 501};
    read.physical = {1, "physical-uuid", NativeFullscreenOriginalMode{1920, 1080, 3840, 2160, 7}, Rect{0, 0, 1920, 1080}, true, 0, 3};
    read.online = {{1, "physical-uuid"}, {4, "other-uuid"}};
    read.raw = sampleObservation();
    return read;
}

template <typename Receipt>
void fillReceiptFields(Receipt& receipt) {
    receipt.format = 2;
    receipt.minimumReader = 108;
    receipt.directoryID = uuid("C1111111-2222-4333-8444-555555555555");
    receipt.journalRun = uuid("5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    receipt.pins = {{"intents.json", std::string(64, '1')}, {"teardown.json", std::string(64, '2')}};
    receipt.physicalUUID = "physical-uuid";
    receipt.reads = {sampleRetirementRead(10.5), sampleRetirementRead(11.75)};
    receipt.reviewerManifest = std::string("{\"files\":{}}\n\x01");
    receipt.reviewerSHA256 = std::string(64, '3');
    receipt.osBuild = "23A344";
    receipt.hostUUID = "host-uuid";
    receipt.reviewerPID = 4321;
    receipt.local = sampleLocal();
    receipt.disposition = "retired";
    receipt.historicalOutcome = "unknown";
}

inline FullscreenRetirementReceipt sampleFullscreenRetirement() {
    FullscreenRetirementReceipt receipt;
    fillReceiptFields(receipt);
    receipt.foreground = FullscreenForeground{800, 1'700'000'000'000'001ULL, 12};
    return receipt;
}

inline NativeOwnedDisplayObservedRetirement::Receipt sampleObservedRetirement() {
    NativeOwnedDisplayObservedRetirement::Receipt receipt;
    fillReceiptFields(receipt);
    receipt.ledgerSHA256 = std::string(64, '4');
    receipt.preparation = sampleFullPreparation();
    return receipt;
}

}  // namespace vantoro::testing
