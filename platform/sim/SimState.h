#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/types/DisplayChange.h"
#include "platform/process/ProcessTable.h"
#include "platform/types/Rect.h"
#include "platform/machine/AppAccessibility.h"
#include "platform/machine/AudioOutputs.h"
#include "platform/machine/CaptureScene.h"
#include "platform/machine/Display.h"
#include "platform/machine/DisplayRevert.h"
#include "platform/machine/FaultRule.h"
#include "platform/machine/FullScreenSpill.h"
#include "platform/machine/HidState.h"
#include "platform/machine/LocalNetworkBrowse.h"
#include "platform/machine/MachinePasteboard.h"
#include "platform/machine/MissionControl.h"
#include "platform/machine/NativeFullScreen.h"
#include "platform/machine/Permissions.h"
#include "platform/machine/PostedInputEvent.h"
#include "platform/machine/PowerAssertion.h"
#include "platform/machine/PrivateFunctions.h"
#include "platform/machine/RunningApp.h"
#include "platform/machine/ScreenInsets.h"
#include "platform/machine/Window.h"

namespace vantoro::sim {

// Simulated processes get pids above any Linux pid, so they never collide with real ones.
inline constexpr int32_t kFirstSimulatedPid = platform::kLargestLinuxPid + 1;
// How many delivered input events the machine keeps for slow readers.
inline constexpr size_t kKeptInputEvents = 256;

// The whole simulated Mac as one value. SimulatedMac stores it; the changes
// below keep it consistent (owners exist, Spaces exist, `onScreen` follows
// the current Spaces) and throw SimError when a request names something the
// machine does not have or carries a bad value.
struct SimState {
    std::string osBuild = "24F74";
    Permissions permissions;
    std::vector<Display> displays;
    // Displays configured for the lifetime of a process, at most one each.
    std::vector<DisplayRevert> displayReverts;
    std::vector<RunningApp> apps;
    // Front to back, as the window server lists them.
    std::vector<Window> windows;
    std::vector<FaultRule> faults;
    std::vector<PowerAssertion> powerAssertions;
    // The window server's private functions, how apps answer accessibility
    // messages, and what the screens keep from windows.
    PrivateFunctions privateFunctions;
    std::vector<AppAccessibility> accessibility;
    // The Dock's Mission Control overview.
    MissionControl missionControl;
    ScreenInsets screenInsets;
    // Seconds that each call of a simulated operation takes, by operation name.
    std::map<std::string, double> latency;
    // Counters for new ids, never reused within one machine.
    int32_t nextPid = kFirstSimulatedPid;
    uint32_t nextWindowNumber = 100;
    uint64_t nextSpaceId = 1;
    uint64_t lastBirth = 0;
    uint32_t nextAssertionId = 1;
    uint32_t nextDisplayId = 2;
    // Input delivered to applications, oldest first: the most recent
    // kKeptInputEvents, for the event monitors of every process to read.
    std::vector<PostedInputEvent> inputEvents;
    uint64_t nextInputEvent = 1;
    // The screen is locked: the login window is in front of every app.
    bool screenLocked = false;
    // The audio output devices and the system's default outputs.
    AudioOutputs audio;
    // Input events of the local user (mouse, keyboard) so far.
    uint64_t localInputEvents = 0;
    // The pointer and the events posted at the HID event tap; whether
    // VoiceOver is on.
    HidState hid;
    bool voiceOver = false;
    // What the screen-capture stream draws and plays.
    CaptureScene capture;
    // Windows in native full screen or animating into or out of it.
    std::vector<NativeFullScreen> nativeFullScreens;
    // "AXFullScreen" writes that reached a window's app, followed or not.
    uint64_t fullScreenRequests = 0;
    // Apps whose full-screen windows reach past their display after it changes.
    std::vector<FullScreenSpill> fullScreenSpills;
    // The general pasteboard every process copies to and pastes from.
    MachinePasteboard pasteboard;
    // What a Bonjour browse of this application meets.
    LocalNetworkBrowse localNetwork;

    bool operator==(const SimState&) const = default;

    const RunningApp* app(int32_t pid) const;
    const Window* window(uint32_t number) const;
    const Display* display(uint32_t id) const;
    const Display* mainDisplay() const;
    // The display that shows `space`: the display whose Space it is, or the
    // display that one mirrors.
    const Display* displayOfSpace(uint64_t space) const;
    // The Spaces `display` shows: its own, then those of the displays that
    // mirror it; none while it mirrors another.
    std::vector<Space> shownSpaces(const Display& display) const;

    // Starts a process for `app` (its pid and birth are assigned) and returns
    // the pid. An empty executable path becomes the usual one for its name.
    int32_t addApp(RunningApp app);
    // Opens `window` for its owner (its number and owner birth are assigned)
    // in front of the others and returns its number. A window without Spaces
    // goes to the current Space of the main display.
    uint32_t addWindow(Window window);
    void closeWindow(uint32_t number);
    void moveWindow(uint32_t number, const platform::Rect& frame);
    // Makes `space` the window's only Space.
    void moveWindowToSpace(uint32_t number, uint64_t space);
    // Changes the window's size by the given amounts, keeping its origin.
    void growWindow(uint32_t number, double width, double height);
    // The process ends: its app, its windows and its accessibility answers are gone.
    void endProcess(int32_t pid);
    // The pid is taken by a new process of the same app: it gets a new birth
    // and the old process's windows and accessibility answers are gone.
    // Returns the new birth.
    uint64_t rebirthProcess(int32_t pid);
    // Shows one of the Spaces the display shows (notFound for any other,
    // and for every Space while the display mirrors another).
    void setCurrentSpace(uint32_t display, uint64_t space);
    // Appends a Space to the display's list and returns its id.
    uint64_t addSpace(uint32_t display, SpaceType type);
    // Records a power assertion and returns its id (never 0).
    uint32_t createPowerAssertion(std::string type, std::string name, int32_t ownerPid);
    // Removes the assertion; false when no assertion has that id.
    bool releasePowerAssertion(uint32_t id);
    // Connects a display and returns its id. Its id, and a UUID when it has
    // none, are assigned; it gets one desktop, offers its current mode when it
    // lists none (a display without any mode starts at 1920 by 1080 points at
    // scale 1) and is placed to the right of the other displays.
    uint32_t addDisplay(Display display);
    // Disconnects a display. Windows only on its Spaces move to the main
    // display's current Space, displays that mirrored it show their own
    // picture again (one whose Space it showed keeps showing that Space), and
    // when it was main another display becomes main (preferably one that
    // mirrored it). The last display cannot go.
    void removeDisplay(uint32_t id);
    // New settings of a private virtual display: for each size in points one
    // mode at scale 2 (when `hiDPI`) and one at scale 1, mode ids counting
    // from 1 in that order. Like a fresh display, it starts at the scale-1
    // mode of the first size; a configuration selects any other. Refused
    // (invalid) when a mode has more pixels than the descriptor allowed.
    void setVirtualDisplayModes(uint32_t id, bool hiDPI, const std::vector<std::pair<int64_t, int64_t>>& pointSizes,
                                double refreshRate);
    // One completed display configuration, applied as a whole or refused as a
    // whole (notFound, invalid: a mode the display does not list, a display
    // mirroring itself, a mirror of a mirror). Then the window server's rules
    // hold again: a display that mirrors another has its bounds; a display
    // configured to the origin (0, 0) becomes main, and when the main display
    // starts mirroring, the display it mirrors becomes main; the main display
    // sits at (0, 0) and a display that would overlap another moves to the
    // right of them. A display that starts mirroring lends its Spaces to the
    // display it mirrors (shownSpaces()); when it was main, the Space it
    // showed stays current. A display that stops mirroring shows its own
    // Spaces again, keeping the pair's current Space when it is one of them.
    // The change lasts: displays it names are no longer reverted.
    void configureDisplays(const std::vector<platform::DisplayChange>& changes);
    // The same configuration for the lifetime of the process `pid` (born at
    // `birth`): each display it names takes its settings from before the
    // first such change again once revertDisplaysOfEndedProcesses() finds
    // the process gone.
    void configureDisplaysForProcess(const std::vector<platform::DisplayChange>& changes, int32_t pid, uint64_t birth);
    // Gives the displays configured by processes that `alive` says are gone
    // their earlier settings back (mirror, origin, mode), as far as the
    // machine still allows them: a display gone, a mirror of a display that
    // is gone or mirrors another, or a mode no longer listed is left out.
    void revertDisplaysOfEndedProcesses(const std::function<bool(int32_t pid, uint64_t birth)>& alive);
    // Removes every private virtual display whose creating process `alive`
    // says is gone: the window server drops such a display with its owner.
    void removeVirtualDisplaysWithoutOwner(const std::function<bool(int32_t pid, uint64_t birth)>& alive);
    // Tags a Space with a compatibility id (0 clears it).
    void setSpaceCompatID(uint64_t space, int32_t compatID);
    // The app's accessibility answers; nothing when they are the model's own.
    const AppAccessibility* appAccessibility(int32_t pid) const;
    // Replaces the accessibility answers of the app `answers.pid`.
    void setAccessibility(AppAccessibility answers);
    void addFault(FaultRule rule);
    // Delivers an input event of event type `type` (1 to 63) to the app
    // `pid` (any pid: this application is a real process) and returns its
    // sequence number; the oldest events beyond kKeptInputEvents are dropped.
    uint64_t postInputEvent(int32_t type, int32_t pid, int64_t userData = 0, uint16_t keyCode = 0, uint64_t modifierFlags = 0);
    // The pid of the frontmost app, 0 when none is.
    int32_t frontmostPid() const;
    // Counts one call of `operation` against the first rule for it and returns
    // that rule (as it stood) when the call must take its effect.
    std::optional<FaultRule> takeFault(std::string_view operation);
    bool hasFault(std::string_view operation) const;

    // --- Windows of real processes (SimStateProcessWindows.cpp) ---
    //
    // A real process (pid at most platform::kLargestLinuxPid, birth as /proc
    // gives it) may open windows of its own; the window server drops them
    // with their owner.

    // Opens `window` for the real process `window.ownerPid` born at
    // `window.ownerBirth` on the current Space of `display`, in front of the
    // others, and returns its number.
    uint32_t addProcessWindow(Window window, uint32_t display);
    // Lets the window join all Spaces or keeps it on its display's current
    // Space only, with the tag bit the window server keeps for it.
    void setJoinsAllSpaces(uint32_t number, bool joins);
    // Removes the windows of real processes that `alive` says are gone.
    void removeWindowsWithoutOwner(const std::function<bool(int32_t pid, uint64_t birth)>& alive);
    // Whether a window of a real process has an owner `alive` says is gone.
    bool hasWindowWithoutOwner(const std::function<bool(int32_t pid, uint64_t birth)>& alive) const;
    // A real process becomes an application (`app.realProcess`, its pid and
    // /proc birth); a record of the same pid is replaced.
    void addRealProcessApp(RunningApp app);
    // The applications of real processes that have ended, as with windows.
    bool hasRealProcessAppWithoutProcess(const std::function<bool(int32_t pid, uint64_t birth)>& alive) const;
    void removeRealProcessAppsWithoutProcess(const std::function<bool(int32_t pid, uint64_t birth)>& alive);

    // The window's "AXMinimized": a minimized window leaves the screen.
    void setMinimized(uint32_t number, bool minimized);
    // Brings the window in front of all others.
    void raiseWindow(uint32_t number);
    // Makes the app the only frontmost one.
    void activateApp(int32_t pid);
    // The app hides its windows (they leave the screen) or shows them again.
    void setHidden(int32_t pid, bool hidden);
    // The app orders the window out (off the screen, still on its Spaces) or in.
    void setOrderedOut(uint32_t number, bool orderedOut);
    // The local user drags the window to `frame`: the window moves and the
    // machine counts one local input event, which input monitors report.
    void userDragWindow(uint32_t number, const platform::Rect& frame);

    // --- Native full screen (SimStateFullScreen.cpp) ---
    //
    // Entering gives the window a fullscreen Space of its own, which its
    // display shows; leaving puts it back on the desktop and frame it came
    // from and drops that Space. Either way the window animates: its frame
    // moves over kFullScreenSteps steps kFullScreenStepMilliseconds apart
    // (wall clock), "AXFullScreen" reads true only once it fills the display
    // and reads false from the first step out.

    // Starts the animation at wall-clock millisecond `now`; with `reads`
    // above 0 it has that many steps, one per read of the window's
    // "AXFullScreen" (advanceNativeFullScreenOnRead). Nothing happens
    // when the window already is (or is going) where asked. Refused (invalid)
    // while it animates or is minimized.
    void requestNativeFullScreen(uint32_t number, bool on, int64_t now, uint32_t reads = 0);
    // Whether a timed animation has a step due at `now`.
    bool nativeFullScreenDue(int64_t now) const;
    // Applies every timed step due at `now`.
    void advanceNativeFullScreen(int64_t now);
    // Whether the window animates by reads and has a step to come.
    bool fullScreenAdvancesOnRead(uint32_t number) const;
    // Applies the next step of the window's animation by reads.
    void advanceNativeFullScreenOnRead(uint32_t number);
    // A frame the window's app is given while it animates is where the rest
    // of the animation keeps it.
    void holdFullScreenFrame(uint32_t number);
    // Whether the window is animating into or out of full screen.
    bool animatingFullScreen(uint32_t number) const;

    // --- Full-screen windows across display changes (SimStateFullScreenDisplays.cpp) ---
    //
    // A window in full screen fills the display that shows its Space: when a
    // display change gives that display other bounds, the window takes them
    // (grown by its app's FullScreenSpill, if any). When a display stops
    // mirroring a private virtual display, the fullscreen Spaces of the pair
    // that the virtual display held pass to it, and the pair's current Space
    // with them; when a display goes, its fullscreen Spaces pass with their
    // windows to the main display. So after a native restore's split the
    // physical display holds the source's Space, and the release moves
    // nothing of it.

    // Replaces the app's spill; one reaching past no edge removes it.
    void setFullScreenSpill(FullScreenSpill spill);

private:
    Window& requireWindow(uint32_t number);
    RunningApp& requireApp(int32_t pid);
    Display& requireDisplay(uint32_t id);
    uint64_t nextBirth();
    void refreshOnScreen();
    void arrangeDisplays(std::optional<uint32_t> preferredMain);
    // configureDisplays() without touching the reverts.
    void applyConfiguration(const std::vector<platform::DisplayChange>& changes);
    // After a change of mirroring from `before`: the current Space of a pair
    // passes between its displays as configureDisplays() says, and every
    // display showing its own picture shows one of its Spaces.
    void settleCurrentSpaces(const std::vector<Display>& before);
    // A new ordinary Space joins the windows that join all Spaces of its display.
    void joinNewSpace(uint64_t space);
    void removeFullScreenSpace(uint64_t space, uint64_t returnSpace);
    bool applyFullScreenStep(NativeFullScreen& record);
    void advanceNativeFullScreenWhere(const std::function<bool(const NativeFullScreen&)>& due);
    // The fullscreen Spaces of private virtual displays that a display in
    // `before` mirrored and mirrors no more pass to that display.
    void gatherMirroredFullScreenSpaces(const std::vector<Display>& before);
    // The fullscreen Spaces of `removed` pass to the main display; returns their ids.
    std::set<uint64_t> adoptFullScreenSpaces(const Display& removed);
    // Full-screen windows whose display has other bounds than in `before` fill it anew.
    void refitFullScreenWindows(const std::vector<Display>& before);
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SimState, osBuild, permissions, displays, displayReverts, apps, windows, faults,
                                                powerAssertions, privateFunctions, accessibility, missionControl, screenInsets, latency,
                                                nextPid, nextWindowNumber, nextSpaceId, lastBirth, nextAssertionId,
                                                nextDisplayId, inputEvents, nextInputEvent, screenLocked, audio, localInputEvents, hid,
                                                voiceOver, capture, nativeFullScreens, fullScreenRequests, fullScreenSpills, pasteboard,
                                                localNetwork)

}  // namespace vantoro::sim
