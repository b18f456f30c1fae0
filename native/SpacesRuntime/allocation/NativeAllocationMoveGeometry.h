#pragma once

#include <cstdint>
#include <functional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

class DesktopVisitAdapter;
class DurableJournal;
class RestoreDesktopVisit;

// After an allocation move was proven: the frame the window has on its new
// desktop is taken as it is (nothing is written) and recorded as the move's
// accepted frame, which a later restore requires before it puts the original
// frame back.
namespace NativeAllocationMoveGeometry {

// Requires the journal's intent `id` to be the confirmed move of `window` to
// the ordinary desktop `target` of the navigator's display, proven by `after`
// (JournalError::invalidProof otherwise, or when `valid()` fails); navigates
// there, reads the frame while every Space and membership stays as `after`
// showed it, and records it. Returns the desktop read on the target.
// NativeSpaceFailure::identityChanged when the navigation changed the
// desktop, cancelled when the gate fails or the desktop changes around the
// frame read; the errors of the navigation, reads and journal pass through.
QCoro::Task<Snapshot> accept(platform::Uuid id, Window window, uint64_t target, Snapshot after, DesktopVisitAdapter& adapter,
                             RestoreDesktopVisit& navigation, DurableJournal& journal, std::function<bool()> valid,
                             platform::CancellationToken cancellation = {});

}  // namespace NativeAllocationMoveGeometry
}  // namespace vantoro
