#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The complete census of one display's desktops: a single snapshot sees only
// the desktop shown, so the census visits every ordinary desktop of the
// display in ascending id order through the journaled navigator
// ("desktop-census-visits.json"), snapshots each, returns to the desktop it
// started on and proves with a fresh two-pass observation that nothing
// changed meanwhile.
//
// A display whose only ordinary desktop is the current one needs no press:
// the census then opens no visit journal, so a census that completed without
// pressing leaves nothing that could hold its run. A census interrupted after
// its journal was created and before its first visit was recorded still
// holds until its empty-census retirement.
namespace NativeDesktopCensusDiscovery {

using Valid = std::function<bool()>;

// Opens a census on `adapter`, visits, and returns the fresh Spaces with the
// validated membership of the windows the final census snapshot kept. The
// run's "intents.json" is created when missing. On success the census stays
// open, describing its final snapshot, for the caller to read and retire; on
// any failure it is closed and every binding retired. Failures:
// NativeSpaceFailure::cancelled when `valid()` fails before a visit or at the
// end; unsupported without an admission observation; identityChanged when
// the final observation disagrees, the display is not back on its original
// desktop, the coverage is incomplete or a required window is not
// actionable; the errors of snapshots, observations, journals and
// selections (a selection that failed is a NativeDesktopCensusFailure)
// unchanged.
QCoro::Task<Snapshot> run(NativeSpaceAdapter& adapter, std::filesystem::path directory, uint32_t display, Valid valid,
                          platform::CancellationToken cancellation = {});

// The census of one display under the writer lock over all runs, taken for
// `directory` with every other run settled: the capture side's census
// preview. `requireEffects()` and the lock come first (their failures are
// thrown before any census opens); the lock is released on every exit.
QCoro::Task<Snapshot> discoverExistingDesktopCensus(NativeSpaceAdapter& adapter, std::filesystem::path directory,
                                                    uint32_t display, Valid valid, platform::CancellationToken cancellation = {});

}  // namespace NativeDesktopCensusDiscovery
}  // namespace vantoro
