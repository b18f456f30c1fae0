#pragma once

namespace vantoro {

// How far a fullscreen source preservation got. A desktop selection reports
// the last seven, from `selectorState` on, to a caller that asks for them.
enum class NativeFullscreenPreservationPhase {
    entry,
    routeRead,
    routeAdmission,
    journalOpen,
    sourceRead,
    sourceSnapshot,
    selectorPreparation,
    prearmRead,
    prearmSnapshot,
    prearmEquality,
    journalArm,
    postselection,
    completed,
    selectorState,
    selectorMembership,
    selectorOpen,
    selectorList,
    selectorOverview,
    selectorPrearmBinding,
    selectorArmBoundary,
};

}  // namespace vantoro
