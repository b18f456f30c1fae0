#pragma once

#include <cstdint>
#include <functional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/ledger/Intent.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/visits/DesktopVisitAdapter.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// After a window was moved back from the desktop a run moved it to, gives it
// back the frame it had before that move, as one journaled frame effect: only
// while it still has the frame it was accepted with there (a window already
// at its original frame is left alone), only while the desktop is exactly as
// the reverse move left it, written once and confirmed by reading it back.
namespace NativeMoveGeometryRestore {

// `original` is the confirmed move, `reverse` its confirmed reverse, both as
// the journal holds them (JournalError::invalidProof otherwise, also without
// an accepted frame). NativeSpaceFailure::identityChanged when the desktop
// is no longer the reverse move's after snapshot, `cancelled` when the
// window is not alone on its home Space or the check of the display, its
// desktop and `authority` fails; JournalError::invalidProof for a window at
// neither frame, `unresolved` after 12 read-backs without the original.
QCoro::Task<void> restore(Intent original, Intent reverse, DesktopVisitAdapter& adapter, DurableJournal& journal,
                          uint32_t display, std::function<Authority()> authority, platform::CancellationToken cancellation);

}  // namespace NativeMoveGeometryRestore
}  // namespace vantoro
