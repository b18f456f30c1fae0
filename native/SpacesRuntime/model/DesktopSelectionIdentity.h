#pragma once

#include <vector>

#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// Whether switching a display's current desktop left the desktops themselves
// alone: the window server may list the Spaces in another order afterwards.
namespace DesktopSelectionIdentity {

// Both lists hold 1 to 128 Spaces, equally many, no id twice in either, and
// every Space of `expected` has a non-zero id and display and appears in
// `observed` with the same id, display and ordinary flag, in any order.
bool sameDescriptors(const std::vector<Space>& expected, const std::vector<Space>& observed);
// The same Space descriptors in any order, equal memberships, at most 512
// windows and no window number twice.
bool unchangedContents(const Snapshot& expected, const Snapshot& observed);
// Every window of `before` is either gone from `after` or on the same Spaces there.
bool noWindowMoved(const Snapshot& before, const Snapshot& after);

}  // namespace DesktopSelectionIdentity
}  // namespace vantoro
