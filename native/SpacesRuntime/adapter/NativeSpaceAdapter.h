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

#include "native/SpacesRuntime/model/CompatLease.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"
#include "native/SpacesRuntime/adapter/MissionControlNumericReport.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionRequest.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenPreservationPhase.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAddSelection.h"
#include "native/SpacesRuntime/model/NativeFrameCapabilities.h"
#include "native/SpacesRuntime/adapter/NativeWindowDispatchObservation.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/adapter/NativeSpaceBindings.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensus.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/NativeSpacePolicy.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Space.h"
#include "native/SpacesRuntime/adapter/NativeWindowPresentation.h"
#include "native/SpacesRuntime/model/Window.h"
#include "native/bridge/VTDockIdentity.h"
#include "platform/types/AXValue.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The one object through which Spaces, window membership, the window census
// frames and Mission Control are observed or changed. Built where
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
    // The element's "AXIdentifier" text; nothing when it has none (no value,
    // or the attribute unsupported); `unsupported` for an answer that is not
    // text, `ax` for any other failed read.
    static std::optional<std::string> identifier(const platform::AXUIElement& element);
    // An "AXDisplayID" number as a display id: only a whole number within the
    // unsigned 32-bit range, so that no fraction or negative number converts
    // into another display's id.
    static std::optional<uint32_t> wholeDisplayID(double value);
    // The elements whose identifier is `identifier`, in order.
    static std::vector<platform::AXUIElement> withIdentifier(const std::vector<platform::AXUIElement>& elements,
                                                             const std::string& identifier);

    // --- Mission Control (the Dock's overview, read and pressed through accessibility) ---

    // The pid of the one live Dock the record names (pid 1 to 2^31-1, non-zero
    // epoch equal to the live process's); missionControlPreparation(1, -1) otherwise.
    static int32_t verifiedDockPID(const VTDockIdentity& dock);
    // The element's "AXChildren": `ax` for a failed read, empty for no value
    // or a value that is not a list of elements.
    static std::vector<platform::AXUIElement> children(const platform::AXUIElement& element);
    // The overview's root element ("mc" child of the Dock), nothing while the
    // overview is not shown.
    static std::optional<platform::AXUIElement> missionControl();
    // Makes the overview shown; true only when this call found it absent and
    // dispatched the open (`onDispatch` runs just before that open). The
    // caller that gets true owns the overview and closes it.
    QCoro::Task<bool> openMissionControl(std::function<bool()> valid, std::function<void()> onDispatch = {},
                                         platform::CancellationToken cancellation = {}) const;
    // Toggles a shown overview closed; no effect while `valid()` is false or
    // the overview is not shown. Proving it closed is the caller's work.
    QCoro::Task<void> closeMissionControlIfOwned(std::function<bool()> valid) const;
    // Runs a read step, mapping its accessibility failures to
    // missionControlPreparation(stage, code); an inner stage wins.
    template <typename Body>
    static auto preparation(int64_t stage, Body&& body) -> decltype(body());

    // Proves, from two identical consecutive reads of the overview, the
    // add-desktop button of `display`. Leaves an "mc-preflight-" receipt when
    // it fails.
    QCoro::Task<NativeSpaceAddSelection> prepareAdd(uint32_t display, std::function<bool()> valid,
                                                    platform::CancellationToken cancellation = {}) const;
    // Presses the proved button once; `unknown` when the press reports an error.
    void pressAdd(const NativeSpaceAddSelection& selection, const std::function<bool()>& valid,
                  const platform::CancellationToken& cancellation = {}) const;
    // The shape of the Dock's Mission Control tree, numbers only.
    MissionControlNumericReport missionControlNumericReport() const;

    // Makes the existing Space `request.target` the current Space of its
    // display by pressing its button in an overview this call opens, with the
    // proofs around the one press. From the press hooks on, a failure leaves
    // the effect unknown to the caller.
    QCoro::Task<void> selectExistingDesktop(DesktopSelectionRequest request) const;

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
    // --- Desktop selection: the steps of one selectExistingDesktop() call and the readings it keeps ---
    class DesktopSelection;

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
    // dictionaries; nothing when it cannot be copied or is anything else.
    static std::optional<nlohmann::json> copyWindowList(uint32_t option);
    // copyWindowList(), with `unsupported` for nothing.
    static nlohmann::json windowList(uint32_t option);
    // The rows of `rows` with this window number; they point into `rows`.
    static std::vector<const nlohmann::json*> rowsOfWindow(const nlohmann::json& rows, uint32_t window);
    // The app-sized windows of other processes on screen now.
    std::set<uint32_t> onscreenCensus() const;
    // The attribute's value (none when it has none); `ax` for a failed read.
    static platform::AXValue attribute(const platform::AXUIElement& element, const std::string& name);
    // What preparation(stage, ...) throws for a failure of its body.
    static NativeSpaceFailure preparationFailure(int64_t stage, const NativeSpaceFailure& failure);
    // Writes a census receipt (prefix + UUID + ".json") once into the receipt
    // directory; nothing without one.
    void writeCensus(std::string_view data, const std::string& prefix) const;
    // Writes an identity receipt, then throws `censusIdentity`.
    [[noreturn]] void censusIdentity(int64_t stage, std::optional<uint32_t> id, std::optional<int32_t> pid,
                                     std::optional<std::vector<uint64_t>> expected,
                                     std::optional<std::vector<uint64_t>> observed,
                                     std::optional<int64_t> observedCount) const;

    // --- Adding a desktop ---
    // The path to the add button of `display`: overview, display group, Spaces
    // list, button. Nothing while some element of it is not shown.
    static std::optional<std::vector<platform::AXUIElement>> readAddTree(uint32_t display);
    // The one child of `parent` whose identifier is `wanted`, or nothing; read
    // under preparation(stage, ...), several are missionControlPreparation(stage, -2).
    static std::optional<platform::AXUIElement> unique(const platform::AXUIElement& parent, const std::string& wanted,
                                                       int64_t stage);
    // Reads the add tree until two consecutive reads agree (at most 20, 100 ms apart).
    static QCoro::Task<NativeSpaceAddSelection> stableAddSelection(uint32_t display, std::function<bool()> valid,
                                                                  platform::CancellationToken cancellation);
    // The "mc-preflight-" receipt of a preparation that failed, while the
    // caller still holds; its own failures are ignored.
    void leavePreflightReport(const std::function<bool()>& valid, const platform::CancellationToken& cancellation) const;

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

template <typename Body>
auto NativeSpaceAdapter::preparation(int64_t stage, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const NativeSpaceFailure& failure) {
        throw preparationFailure(stage, failure);
    }
}

}  // namespace vantoro
