#pragma once

#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"

namespace vantoro {

// The operator review that retires a held display teardown whose fullscreen source has since ended, for
// the runs of its built-in table only, as its receipt "native-fullscreen-source-ended-retirement.json" is read.
namespace NativeFullscreenSourceEndedRetirementReview {

inline constexpr const char* kReceiptName = "native-fullscreen-source-ended-retirement.json";

// The review over its table of recorded incidents (`PinnedIncidents`; empty in this build: it admits no run).
const PinnedFullscreenReview& review();

}  // namespace NativeFullscreenSourceEndedRetirementReview
}  // namespace vantoro
