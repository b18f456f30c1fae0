#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/model/StickyHostQualification.h"

namespace vantoro {

class NativeSpaceAdapter;

// Where this host's sticky-window qualification comes from: the cache when it
// holds one for this host, else a fresh calibration child whose result is
// then cached.
namespace OwnedStickyQualifier {

enum class Source { cache, child };

struct Qualified {
    StickyHostQualification qualification;
    Source source = Source::cache;
};

// Refuses with OwnedStickyCalibrationFailure::cleanupRequired while a child
// runs or one ended uncleanly, before anything else; then `display` must
// carry an ordinary desktop among the adapter's managed Spaces (else
// OwnedStickyCalibrationFailure::unavailable). A cached qualification for
// currentHost() is used as it is. Otherwise `valid` must hold (else
// NativeSpaceFailure::cancelled), and one child measures the fixture window
// (OwnedStickyCalibrationRun's errors); its samples make the qualification
// (mask: the tag bits set only while the window joined all Spaces), which
// must be consistent (else unavailable) and measured on a host that did not
// change meanwhile (else OwnedStickyCalibrationFailure::changed) before it
// is cached. The host's and the cache's errors pass on.
QCoro::Task<Qualified> qualify(std::shared_ptr<NativeSpaceAdapter> adapter, uint32_t display, std::function<bool()> valid);

const char* sourceName(Source source);

}  // namespace OwnedStickyQualifier
}  // namespace vantoro
