#pragma once

#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"

namespace vantoro {

// The operator review that retires a held display teardown whose normalize stage stayed unknown, for
// the runs of its built-in table only, as its receipt "native-fullscreen-normalize-observed.json" is read.
namespace NativeFullscreenNormalizationReview {

inline constexpr const char* kReceiptName = "native-fullscreen-normalize-observed.json";

// The review over its table of recorded incidents (`PinnedIncidents`; empty in this build: it admits no run).
const PinnedFullscreenReview& review();

}  // namespace NativeFullscreenNormalizationReview
}  // namespace vantoro
