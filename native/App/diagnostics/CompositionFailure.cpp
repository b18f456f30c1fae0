#include "native/App/diagnostics/CompositionFailure.h"

namespace vantoro::NativeFullscreenCompositionProbe {

Failure::Failure(std::string stage, std::string reason)
    : std::runtime_error("Composition diagnostic held at " + stage + ": " + reason),
      stage_(std::move(stage)),
      reason_(std::move(reason)) {}

}  // namespace vantoro::NativeFullscreenCompositionProbe
