#pragma once

#include <chrono>

namespace vantoro {

// The calibration child: the application's own executable started with
// "--owned-sticky-calibration-child". It speaks one line per stage on its
// standard output and takes commands on its standard input (CalibrationStage,
// CalibrationCommand): it says ready, waits for "calibrate", opens its fixture
// window on that display, samples the window's tag word normal, joined to all
// Spaces and normal again, closes the window, and waits for "exit" (which
// may also come at once after ready).
//
// Exit statuses: 0 after the exit command; 1 on any fault (a malformed or
// unexpected line, a window or tag operation that failed); 124 when its
// watchdog fires: the parent is gone (its pipe closed, or the child was
// handed to another parent) or the child has lived longer than kLifetime.
// Every way out closes the fixture window when it can; the window server
// drops it with the process otherwise.
namespace OwnedStickyCalibrationChild {

inline constexpr int kExitAfterCommand = 0;
inline constexpr int kFault = 1;
inline constexpr int kWatchdog = 124;

// How long a child may live at most, and how often its watchdog looks.
inline constexpr std::chrono::seconds kLifetime{30};
inline constexpr std::chrono::milliseconds kWatchdogPeriod{100};

// Runs the child on standard input and output; returns its exit status
// (the watchdog ends the process itself with kWatchdog).
int run();

}  // namespace OwnedStickyCalibrationChild
}  // namespace vantoro
