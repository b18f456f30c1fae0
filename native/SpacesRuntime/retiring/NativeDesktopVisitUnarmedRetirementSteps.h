#pragma once

#include <filesystem>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/UnarmedReturnPins.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {

// Retires a fresh return that never armed its selection, for the reviewed
// parent run `directory`: under the writer lock (the parent as the run under
// recovery, no dirty sibling) the child's files are proven as pinned, this
// build and operating-system build are the review's, and with local input
// watched the desktop is observed four times (the first hashing to the pin,
// admitted by the owner rule) before the receipt, checked as a stored one, is
// written once into the child run. A failed pin, build or file proof is
// JournalError::invalidProof; input is NativeSpaceFailure::cancelled, another
// display, mirroring, another current Space or changed contents
// NativeSpaceFailure::identityChanged; an existing receipt
// JournalError::recoveryOnly. The lock's and the steps' errors pass on.
// Nothing is written unless every check passed.
QCoro::Task<void> retire(std::filesystem::path directory, UnarmedReturnPins pins, platform::CancellationToken cancellation = {});

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
