#pragma once

// Samples of the visit, navigation and teardown journals' records and of the
// adapter's stored reports, with every optional field present, for the
// round-trip test.

#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusFailure.h"
#include "native/SpacesRuntime/adapter/NativeSpaceIdentityReport.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/ledger/FullscreenNavigationLedger.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"
#include "native/SpacesRuntime/model/OwnedStickyFixtureSample.h"
#include "tests/spaces/ReceiptSamples.h"

namespace vantoro::testing {

inline DesktopVisitRecord sampleVisit() {
    return DesktopVisitRecord{uuid("F1111111-2222-4333-8444-555555555555"), 10, 11, DesktopVisitRecord::Phase::confirmed,
                              twoDisplays().spaces};
}

inline DesktopVisitLedger sampleVisitLedger() {
    DesktopVisitLedger ledger;
    ledger.format = 2;
    ledger.run = uuid(kParentRun);
    ledger.display = 1;
    ledger.original = 10;
    ledger.baseline = twoDisplays();
    ledger.visits = {sampleVisit(), DesktopVisitRecord{uuid("F2111111-2222-4333-8444-555555555555"), 11, 10}};
    ledger.frameRestores = {{uuid("8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10"), true}, {uuid(kChildRun), false}};
    ledger.continuations = std::vector<Snapshot>{twoDisplays()};
    return ledger;
}

inline FullscreenAdaptationOrigin sampleAdaptationOrigin() {
    return FullscreenAdaptationOrigin{uuid("A1111111-2222-4333-8444-555555555555"), 2, 7, 3, 4, twoDisplays()};
}

inline FullscreenNavigationRecord sampleNavigation() {
    FullscreenNavigationRecord record;
    record.id = uuid("B1111111-2222-4333-8444-555555555555");
    record.window = window(51, 800);
    record.space = 12;
    record.display = 1;
    record.generation = 7;
    record.inputEpoch = 4;
    record.physical = 1;
    record.virtualDisplay = 9;
    record.captured = 9;
    record.before = twoDisplays();
    record.adaptationOrdinal = 2;
    record.phase = FullscreenNavigationRecord::Phase::confirmed;
    record.adaptationOrigin = sampleAdaptationOrigin();
    return record;
}

inline NativeFullscreenTeardownLedger sampleTeardownLedger() {
    using Ledger = NativeFullscreenTeardownLedger;
    Ledger ledger;
    ledger.format = 2;
    ledger.binding = sampleTeardownBinding();
    ledger.entries = {{Ledger::Stage::normalize, Ledger::Outcome::confirmed, preimage(1, 9)},
                      {Ledger::Stage::release, Ledger::Outcome::unknown, std::nullopt}};
    ledger.held = true;
    ledger.verified = false;
    ledger.minimumReader = 108;
    ledger.finalVerification = NativeFullscreenFinalVerification{true, false, FrameBox{0, 25, 1920, 1055}, FrameBox{0, 0, 1920, 1080}};
    ledger.displayOnlyNavigation = NativeFullscreenCleanupNavigation{10, 700, 1'700'000'000'000'000ULL, false};
    return ledger;
}

inline NativeSpaceCensusFailure sampleCensusFailure() {
    return NativeSpaceCensusFailure{1, 700, {{41, 700, {10, 11}, true}, {42, 700, {}, std::nullopt}}, {{41, 3}, {42, -1}}};
}

inline NativeSpaceIdentityReport sampleIdentityReport() {
    return NativeSpaceIdentityReport{1, 4, 41, 700, std::vector<uint64_t>{10, 11}, std::vector<uint64_t>{11}, 2};
}

inline MissionControlNumericReport sampleMissionControl() {
    MissionControlNumericReport report;
    report.dockCount = 1;
    report.nodes = {{0, MissionControlNumericReport::kMissionControl, 2, 0, 0, 0, 0, std::nullopt},
                    {1, MissionControlNumericReport::kDisplayGroup, 3, 0, -25212, 5, 0, 1}};
    report.truncated = false;
    report.childrenError = -25200;
    return report;
}

inline NativeMirrorRouteReadback sampleMirrorReadback() { return NativeMirrorRouteReadback{1, 9, 9, sampleTopology(), sampleTopology()}; }

}  // namespace vantoro::testing
