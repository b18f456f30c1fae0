#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/capture/fullscreen/OwnedFullscreenAdaptation.h"
#include "native/App/capture/fullscreen/PendingFullscreenReturn.h"
#include "native/App/fullscreen/NativeFullscreenOriginalState.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenNavigationToken.h"

namespace vantoro {

class NativeFullscreenTeardown;

// What a capture knows of its native-fullscreen source, from the start that
// records it to the stop that returns it: the source's original state, the
// adaptation of the private display under it and the navigation that
// followed, whether the viewer's window cycle took it out of full screen, the
// way back a stop captured, the display teardown and the outcome of the last
// one. Each part ends where the stop is done with it; the outcome stays until
// the next capture starts. Main thread only.
class CaptureFullscreenSource {
public:
    CaptureFullscreenSource();
    ~CaptureFullscreenSource();
    CaptureFullscreenSource(const CaptureFullscreenSource&) = delete;
    CaptureFullscreenSource& operator=(const CaptureFullscreenSource&) = delete;

    // The source as it was before the capture's first adaptation.
    const std::optional<NativeFullscreenOriginalState>& original() const { return original_; }
    // A later start of the same capture keeps the first record.
    void recordOriginal(NativeFullscreenOriginalState original);
    // Replaces the record whatever it holds, as a test sets a cleanup up.
    void replaceOriginalForTesting(std::optional<NativeFullscreenOriginalState> original) { original_ = std::move(original); }
    // The private display was never created: there is no source to return.
    void forgetOriginal() { original_.reset(); }
    // The layout id of the source's window; nothing without a source.
    std::optional<std::string> windowID() const;

    // The adaptation under way, until its navigation is confirmed.
    const std::optional<OwnedFullscreenAdaptation>& adaptation() const { return adaptation_; }
    void prepareAdaptation(OwnedFullscreenAdaptation adaptation) { adaptation_ = std::move(adaptation); }
    // Local input since the adaptation was prepared: no Space is selected on the owner's behalf.
    void dropAdaptation() { adaptation_.reset(); }
    // The navigation after the latest adaptation; the stop returns the source from it.
    const std::optional<NativeFullscreenNavigationToken>& navigationToken() const { return navigationToken_; }
    // The adaptation's navigation was made: its token replaces the adaptation's proof.
    void confirmNavigation(NativeFullscreenNavigationToken token);

    // The viewer's window cycle took the source out of full screen.
    bool leftFullScreen() const { return leftFullScreen_; }
    void noteLeftFullScreen() { leftFullScreen_ = true; }

    // The way back a stop captured and has not finished yet.
    const std::optional<PendingFullscreenReturn>& pendingReturn() const { return pendingReturn_; }
    void keepReturn(std::optional<PendingFullscreenReturn> pending) { pendingReturn_ = std::move(pending); }
    // Brings the pending return under the authority of the moment (PendingFullscreenReturn::renew).
    PendingFullscreenReturn::Renewal renewReturn(const LocalSpaceAuthority& now,
                                                 const PendingFullscreenReturn::AuthorityRead& authority) {
        return pendingReturn_->renew(now, authority);
    }
    // The cleanup no longer returns the source; the token and adaptation stay for the record.
    void dropPendingReturn() { pendingReturn_.reset(); }
    // The return was carried out or may be dropped: nothing of the way back is left.
    void endReturn();
    // The owned display is finished: the token and adaptation end unless a
    // return still pending needs them.
    void endNavigationUnlessReturning();

    // The display teardown, made by the first cleanup that runs it and kept
    // with its phase while the stop is held.
    NativeFullscreenTeardown& teardown();
    // The teardown was verified: its outcome `record` is kept, and the
    // original, the teardown and the left-full-screen mark end.
    void settleTeardown(nlohmann::ordered_json record);
    // The outcome of the last display teardown (an empty object before one).
    const nlohmann::ordered_json& lastCleanup() const { return lastCleanup_; }
    // A new capture starts without the previous one's outcome.
    void forgetLastCleanup() { lastCleanup_ = nlohmann::ordered_json::object(); }

private:
    std::optional<NativeFullscreenOriginalState> original_;
    std::optional<OwnedFullscreenAdaptation> adaptation_;
    std::optional<NativeFullscreenNavigationToken> navigationToken_;
    bool leftFullScreen_ = false;
    std::optional<PendingFullscreenReturn> pendingReturn_;
    std::unique_ptr<NativeFullscreenTeardown> teardown_;
    nlohmann::ordered_json lastCleanup_ = nlohmann::ordered_json::object();
};

}  // namespace vantoro
