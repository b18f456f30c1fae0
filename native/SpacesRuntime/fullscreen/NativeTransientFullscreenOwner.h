#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// Finds the one fullscreen window behind a transient foreground (a system
// notice shown over a fullscreen Space). The notice is never the source: the
// proof takes two samples of the Space behind it and admits a window only
// when both samples, and both classifications of their windows, agree.
class NativeTransientFullscreenOwner final {
public:
    NativeTransientFullscreenOwner() = delete;

    // The process presenting the notice.
    struct Notice {
        int32_t pid = 0;
        uint64_t birth = 0;
        std::optional<std::string> bundle;
        std::optional<std::string> executable;

        bool operator==(const Notice&) const = default;
    };

    // One reading of the display behind a notice.
    struct Sample {
        Notice notice;
        uint32_t display = 0;
        // The display's current Space: the fullscreen Space.
        uint64_t current = 0;
        // The first of the two route readings taken.
        NativeMirrorRouteObservation route;
        // The windows that may own the fullscreen Space.
        std::set<Window> candidates;
        // The windows counted on that Space.
        std::set<Window> census;

        bool operator==(const Sample&) const = default;

        // `unavailable` unless the sample is consistent in itself.
        void validate() const;
    };

    static constexpr size_t kMaximumCandidates = 512;

    // A window's fullscreen state: nothing when it cannot be told.
    using FullscreenAnswer = std::optional<bool>;
    using SampleRead = std::function<Sample()>;
    using FullscreenRead = std::function<FullscreenAnswer(const Window&)>;
    using Confirmation = std::function<void(const Window&, const Notice&)>;

    // The two-sample proof. Errors of the three operations pass through.
    static NativeFullscreenSource read(const SampleRead& sample, const FullscreenRead& isFullscreen, const Confirmation& confirm);
};

}  // namespace vantoro
