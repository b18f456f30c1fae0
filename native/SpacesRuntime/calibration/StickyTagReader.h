#pragma once

#include <vector>

#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"

namespace vantoro {

// The tag words of windows as a qualified provider reads them before a
// create: two stable reads through the window server's private window query,
// one record per window in the given order. Any window gone, reborn, not in
// the normal layer, more than 512 windows, or reads that differ is
// OwnedStickyCalibrationFailure::changed.
namespace StickyTagReader {

std::vector<StableWindowTagEvidence> read(const std::vector<Window>& windows);

}  // namespace StickyTagReader
}  // namespace vantoro
