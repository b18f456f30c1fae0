#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/CompatLease.h"
#include "native/SpacesRuntime/FrameBox.h"
#include "native/SpacesRuntime/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/LocalRecoverySpaceBinding.h"
#include "native/SpacesRuntime/NativeFrameCapabilities.h"
#include "native/SpacesRuntime/NativeWindowDispatchObservation.h"
#include "native/SpacesRuntime/NativeMirrorRouteObservation.h"
#include "native/SpacesRuntime/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/NativeSpaceBindings.h"
#include "native/SpacesRuntime/NativeSpaceCensus.h"
#include "native/SpacesRuntime/NativeSpacePolicy.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"
#include "native/SpacesRuntime/Rect.h"
#include "native/SpacesRuntime/Snapshot.h"
#include "native/SpacesRuntime/Space.h"
#include "native/SpacesRuntime/NativeWindowPresentation.h"
#include "native/SpacesRuntime/Window.h"
#include "platform/AXValue.h"
#include "platform/CancellationToken.h"

namespace vantoro {

// The one object through which Spaces, window membership, the window census
// and (later) frames and Mission Control are observed or changed. Built where
// it is used: a Spaces session keeps one with its own policy and its run
// directory for census receipts; observers build their own with the policy
// `disabled`. Main thread only; it holds no lock. Every operation throws
// NativeSpaceFailure (or the JournalError of an observation that does not
// validate, or the error of a receipt write) and never retries.
class NativeSpaceAdapter final {
public:
    // What a dispatch reports: "attempted", "clean", "tagError", "moveError",
    // and where the bridge gave them "tagObserved", "cleanupObserved", "token",
    // "bridgeVersion".
    using MoveResult = std::map<std::string, int64_t>;
    using WindowPresentation = NativeWindowPresentation;
    // The caller's records around the one bridge call: just before it (an
    // error stops the move undispatched) and just after it, with the result.
    struct MoveHooks {
        std::function<void()> beforeDispatch;
        std::function<void(const MoveResult&)> afterDispatch;
    };

    NativeSpaceAdapter(NativeSpacePolicy policy, std::optional<std::filesystem::path> censusReceiptDirectory);
    NativeSpaceAdapter(const NativeSpaceAdapter&) = delete;
    NativeSpaceAdapter& operator=(const NativeSpaceAdapter&) = delete;

    // The gate of every desktop effect: `disabled` for that policy,
    // `unsupported` while this process is not trusted for accessibility or the
    // private window-server functions are not all there. Reads live state
    // every time.
    void requireEffects() const;
    // The display's current Space; 0 means unknown.
    uint64_t currentSpace(uint32_t display) const;
    // The compatibility tag on a Space; `unsupported` when it cannot be read.
    int32_t compatibility(uint64_t space) const;

    // The managed Spaces of every online display, in the window server's order.
    std::vector<Space> rawSpaces() const;
    // Two complete passes within 3 seconds of uptime that must agree; every
    // window of `retaining` must be in both, with its identity.
    RawSpaceObservation rawObservation(const std::set<Window>& retaining) const;
    // A fresh observation as a snapshot, provided it agrees with `frozen`.
    Snapshot rawReadback(const RawSpaceObservation& frozen) const;
    // rawObservation() for the fullscreen cleanup, every failure reported as a
    // NativeFullscreenCleanupDiagnostic naming the step that failed.
    RawSpaceObservation fullscreenCleanupRawObservation(const std::set<Window>& retaining) const;

    // One reading of the display topology: the managed Spaces, the online
    // displays (1 to 16, distinct and non-zero, the same count on both list
    // calls), which display each mirrors and each one's current Space.
    // `unsupported` for a display list that cannot be read so; the errors of
    // rawSpaces() pass through.
    NativeMirrorRouteObservation mirrorRouteObservation() const;
    // Two readings one after the other, handed over uncompared: the route is
    // judged by NativeMirrorRouteReadback.
    NativeMirrorRouteReadback mirrorRouteReadback(uint32_t physical, uint32_t virtualDisplay, uint32_t captured) const;

    // The complete reading of the desktop: Spaces, app windows and their
    // Spaces; binds the actionable windows to their accessibility elements and
    // keeps the admission observation. On failure the bindings, the actionable
    // sets and the admission observation of the last successful snapshot stay.
    Snapshot snapshot();
    // The usable area of a display (without menu bar and Dock) in global
    // display coordinates.
    Rect bounds(uint32_t display) const;

    // Opens a census: later snapshots keep what they classified through
    // accessibility and what they found hidden, until it is closed.
    void beginDesktopCensus();
    void discardDesktopCensus();
    // Forgets all bindings and census state after an operation.
    void retireBindings();
    // After a census: every window that could not be matched through
    // accessibility must be off this display's desktops (`censusEvidence`
    // otherwise; `unsupported` without an admission observation).
    void requireCompleteDesktopCensus(uint32_t display) const;

    // Exact identity of a bound window: running owner with the same start
    // identity, bound element of that window, a standard window neither
    // minimized nor in full screen (windowIdentity stages 1 to 8).
    void verify(const Window& window) const;
    // The window's frame through its bound element.
    Rect frame(const Window& window) const;
    NativeFrameCapabilities frameCapabilities(const Window& window) const;
    // The window's bounds in the window server's list.
    Rect frameReadbackCG(const Window& window) const;
    // The window's one Space and its display's current Space, read twice alike.
    WindowPresentation windowPresentation(const Window& window) const;
    // Writes the window's frame (size first, then position), provided it is
    // alone on `space`, not in full screen and, when given, starts from
    // `expectedInitial`. Never retries a write; the caller proves the result.
    QCoro::Task<void> setFrame(Window window, Rect target, uint64_t space, std::optional<FrameBox> expectedInitial,
                               std::function<bool()> valid, platform::CancellationToken cancellation = {});

    NativeWindowDispatchObservation windowDispatchObservation(const Window& window, uint32_t display) const;
    // Moves the window from the ordinary Space `from` to the ordinary Space
    // `to` of the same display with exactly one bridge request, after proving
    // twice that the window, its display and its frame are as expected.
    // Proving where the window ended is the caller's work.
    QCoro::Task<void> move(Window window, uint64_t from, uint64_t to, int32_t token, std::optional<FrameBox> expectedFrame,
                           std::function<bool()> valid, MoveHooks hooks = {}, platform::CancellationToken cancellation = {});
    // The bridge request alone; `unknown` unless the bridge attempted the move
    // and left no tag behind. The result stays in lastMoveResult().
    void dispatchMove(const Window& window, uint64_t from, uint64_t to, int32_t token, const std::function<bool()>& valid,
                      const std::function<void(const MoveResult&)>& afterDispatch);
    // The reverse move of the local recovery: admitted against the reviewed
    // observation and a fresh one that must equal it, then dispatched under a
    // guard (validity, the owner process, the reviewed Spaces) that the bridge
    // checks again at its own check points.
    QCoro::Task<void> moveRawForLocalRecovery(FreshLocalRestoreMove move, LocalRecoverySpaceBinding reviewedSpaces,
                                              RawSpaceObservation expected, int32_t token, std::function<bool()> valid,
                                              MoveHooks hooks = {});
    // The window is still listed once at layer 0 for the same owner process.
    bool localRecoveryOwnerMatches(const Window& window) const;
    // Clears the tag a compatibility move left on its target, only when the
    // caller is authorized to; `unknown` otherwise or when it stays.
    void cleanLease(const CompatLease& lease, bool localAuthorized) const;
    // The window is bound, on `space` alone and reads as not in full screen.
    bool hasNormalMembership(const Window& window, uint64_t space) const;
    // The one element whose "AXIdentifier" is `identifier`.
    static platform::AXUIElement exact(const std::vector<platform::AXUIElement>& elements, const std::string& identifier);

    NativeSpacePolicy policy() const { return policy_; }
    const std::optional<std::filesystem::path>& censusReceiptDirectory() const { return censusReceiptDirectory_; }
    const NativeSpaceBindings& bindings() const { return bindings_; }
    bool wroteBaselineCensus() const { return wroteBaselineCensus_; }
    int64_t excludedWindows() const { return excludedWindows_; }
    const std::set<Window>& actionableWindows() const { return actionableWindows_; }
    const std::set<Window>& visibleActionableWindows() const { return visibleActionableWindows_; }
    const std::optional<RawSpaceObservation>& admissionRaw() const { return admissionRaw_; }
    const std::optional<NativeSpaceBindings>& censusBindings() const { return censusBindings_; }
    const std::set<Window>& censusClassified() const { return censusClassified_; }
    const std::map<Window, int64_t>& censusClassifications() const { return censusClassifications_; }
    const std::set<Window>& censusMinimized() const { return censusMinimized_; }
    const std::set<Window>& censusUnresolved() const { return censusUnresolved_; }
    const NativeSpaceHiddenWindows& censusHidden() const { return censusHidden_; }
    const std::optional<MoveResult>& lastMoveResult() const { return lastMoveResult_; }

private:
    class SnapshotPass;

    const platform::AXUIElement* boundElement(const Window& window) const;
    // verify() and frame(), which must be a usable frame equal to `expected`
    // when given (windowIdentity stage 14 otherwise).
    FrameBox verifiedFrame(const Window& window, const std::optional<FrameBox>& expected) const;
    NativeWindowPresentation presentationRead(const Window& window) const;
    static FrameBox displayBox(uint32_t display);
    // A pause on the platform clock; cancellation ends it as `cancelled`.
    static QCoro::Task<void> pauseChecked(std::chrono::milliseconds duration, platform::CancellationToken cancellation);

    RawSpaceObservation rawPass(double deadline, const std::set<Window>& retaining) const;
    // The window list (all windows, or those on screen) as a list of
    // dictionaries; `unsupported` when it is anything else.
    static nlohmann::json windowList(uint32_t option);
    // The rows of `rows` with this window number; they point into `rows`.
    static std::vector<const nlohmann::json*> rowsOfWindow(const nlohmann::json& rows, uint32_t window);
    // The app-sized windows of other processes on screen now.
    std::set<uint32_t> onscreenCensus() const;
    // The attribute's value (none when it has none); `ax` for a failed read.
    static platform::AXValue attribute(const platform::AXUIElement& element, const std::string& name);
    // Writes a census receipt (prefix + UUID + ".json") once into the receipt
    // directory; nothing without one.
    void writeCensus(std::string_view data, const std::string& prefix) const;
    // Writes an identity receipt, then throws `censusIdentity`.
    [[noreturn]] void censusIdentity(int64_t stage, std::optional<uint32_t> id, std::optional<int32_t> pid,
                                     std::optional<std::vector<uint64_t>> expected,
                                     std::optional<std::vector<uint64_t>> observed,
                                     std::optional<int64_t> observedCount) const;

    NativeSpacePolicy policy_;
    std::optional<std::filesystem::path> censusReceiptDirectory_;
    NativeSpaceBindings bindings_;
    bool wroteBaselineCensus_ = false;
    int64_t excludedWindows_ = 0;
    std::set<Window> actionableWindows_;
    std::set<Window> visibleActionableWindows_;
    std::optional<RawSpaceObservation> admissionRaw_;
    std::optional<NativeSpaceBindings> censusBindings_;
    std::set<Window> censusClassified_;
    std::map<Window, int64_t> censusClassifications_;
    std::set<Window> censusMinimized_;
    std::set<Window> censusUnresolved_;
    NativeSpaceHiddenWindows censusHidden_;
    std::optional<MoveResult> lastMoveResult_;
};

}  // namespace vantoro
