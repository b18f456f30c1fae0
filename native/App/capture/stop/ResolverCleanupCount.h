#pragma once

#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"

namespace vantoro {

// The fullscreen resolver's process-wide count of a cleanup's unavailable
// reads, begun from nothing with a cleanup run and ended with it, so that no
// run counts another's reads. The run's observations take its numbers as
// each one ends.
class ResolverCleanupCount {
public:
    ResolverCleanupCount() { NativeFullscreenResolverDiagnostic::resetCleanup(); }
    ~ResolverCleanupCount() { NativeFullscreenResolverDiagnostic::resetCleanup(); }
    ResolverCleanupCount(const ResolverCleanupCount&) = delete;
    ResolverCleanupCount& operator=(const ResolverCleanupCount&) = delete;
};

}  // namespace vantoro
