#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/diagnostics/CompositionFailure.h"
#include "native/App/diagnostics/CompositionPinnedSource.h"
#include "native/App/diagnostics/CompositionSnapshot.h"
#include "platform/screencapture/CaptureContentFilter.h"
#include "platform/screencapture/CaptureSample.h"
#include "platform/screencapture/CaptureStreamConfiguration.h"
#include "platform/screencapture/ShareableContent.h"

// The local composition diagnostic of one recorded incident: while the
// production stream keeps running untouched, it takes a census of every
// window of the pinned CapCut process, then two one-shot screenshots of the
// owned display with the stream's settings (B: all of it; C: without exactly
// one auxiliary CapCut window), each between censuses that must not change,
// and hands the censuses, the pictures and a comparison report to its
// caller's writer. It never judges the pictures and never moves a window.
namespace vantoro::NativeFullscreenCompositionProbe {

// The caller's check that its capture is still the one admitted: the source
// window's frame and the captured display's viewport, or a throw.
using Validate = std::function<std::pair<Rect, Rect>()>;
// The caller's writer of one of the seven evidence files (bytes, name).
using Write = std::function<void(std::string_view bytes, const std::string& name)>;

inline constexpr const char* kSourceBundle = "com.lemon.lvoverseas";
inline constexpr const char* kSourceExecutable = "/Applications/CapCut.app/Contents/MacOS/CapCut";

// --- census (one call takes at most 2 s of uptime) ---

// Every window of the pinned source process and the two capture displays,
// read strictly: throws the validation's own error unchanged, and
// CocoaError 1560 for any answer it cannot read exactly, any display layout
// other than exactly `physical` and `virtualDisplay`, or a spent deadline.
Snapshot snapshot(uint32_t physical, uint32_t virtualDisplay, const Validate& validate);
// The one window screenshot C excludes: of the source process, not the
// source window, layer 0, visible, on screen over `viewport`, matched by
// exactly one accessibility window of role "AXWindow" and subrole
// "AXUnknown". Throws Failure ("auxiliary-selection") for none or several.
Row overlay(const std::vector<Row>& rows, const Rect& viewport);
// The other visible on-screen windows of the source process over
// `viewport`, which stay in both screenshots, in census order.
std::vector<Row> retainedOverlapping(const std::vector<Row>& rows, const Row& auxiliary, const Rect& viewport);
// Those of `retained` that are dialogs ("AXWindow"/"AXDialog").
std::vector<Row> retainedDialogs(const std::vector<Row>& retained);

// --- admission ---

// The command line asks for the diagnostic exactly once, inside a native
// mirrored capture probe with a capture file, matched-frame evidence and an
// owned-fullscreen target, and the bound window is the pinned source.
// Throws CocoaError 1570 otherwise.
void admitted(const std::vector<std::string>& arguments, int32_t boundPID, uint32_t boundWindow, uint64_t boundBirth);
// The live process behind the pinned pid is CapCut where it is installed,
// screen recording is allowed, and `validate` passes. Throws CocoaError 1570
// or the validation's error.
void admitSource(const Validate& validate);

// --- the run ---

// The current shareable content, asked with desktop windows and windows off
// screen included; CocoaError 256 when no answer (or an empty one) comes
// within 3 s. Its late answer is dropped.
QCoro::Task<platform::ShareableContent> shareableContent();
// One screenshot through `filter` with `configuration`; the same 3 s limit.
QCoro::Task<platform::CaptureSample> capture(platform::CaptureContentFilter filter,
                                             platform::CaptureStreamConfiguration configuration);
// The whole diagnostic: completes after writing "composition-comparison.json",
// or writes "composition-failure.json" and throws Failure with its stage.
QCoro::Task<void> run(uint32_t physical, uint32_t virtualDisplay, platform::CaptureStreamConfiguration configuration,
                      Validate validate, Write write);

}  // namespace vantoro::NativeFullscreenCompositionProbe
