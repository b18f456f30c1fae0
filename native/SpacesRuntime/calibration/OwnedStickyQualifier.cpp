#include "native/SpacesRuntime/calibration/OwnedStickyQualifier.h"

#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationRun.h"
#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::OwnedStickyQualifier {
namespace {

[[noreturn]] void fail(OwnedStickyCalibrationFailure::Case value) { throw OwnedStickyCalibrationFailure(value); }

void requireOrdinaryDesktop(NativeSpaceAdapter& adapter, uint32_t display) {
    const std::vector<Space> spaces = adapter.rawSpaces();
    const bool found =
        std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) { return space.display == display && space.ordinary; });
    if (!found) fail(OwnedStickyCalibrationFailure::Case::unavailable);
}

StickyHostQualification qualificationOf(const NativeQualifiedStickyProvider::Host& host, const CalibrationSamples& samples) {
    StickyHostQualification qualification;
    qualification.osBuild = host.osBuild;
    qualification.nativeSourceSHA256 = host.nativeSourceSHA256;
    qualification.mask = samples.sticky.tags.first & ~samples.normalBefore.tags.first;
    qualification.normalBefore = samples.normalBefore;
    qualification.sticky = samples.sticky;
    qualification.normalAfter = samples.normalAfter;
    try {
        qualification.validate();
    } catch (const JournalError&) {
        fail(OwnedStickyCalibrationFailure::Case::unavailable);
    }
    return qualification;
}

}  // namespace

QCoro::Task<Qualified> qualify(std::shared_ptr<NativeSpaceAdapter> adapter, uint32_t display, std::function<bool()> valid) {
    if (NativeOwnedStickyCalibration::busy() || NativeOwnedStickyCalibration::cleanupRequired()) {
        fail(OwnedStickyCalibrationFailure::Case::cleanupRequired);
    }
    requireOrdinaryDesktop(*adapter, display);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    if (auto cached = StickyQualificationCache::read(host)) co_return Qualified{std::move(*cached), Source::cache};
    if (!valid()) throw NativeSpaceFailure(NativeSpaceFailure::Case::cancelled);
    const CalibrationSamples samples = co_await OwnedStickyCalibrationRun::run(display, valid);
    StickyHostQualification qualification = qualificationOf(host, samples);
    if (NativeQualifiedStickyProvider::currentHost() != host) fail(OwnedStickyCalibrationFailure::Case::changed);
    StickyQualificationCache::write(qualification);
    co_return Qualified{std::move(qualification), Source::child};
}

const char* sourceName(Source source) { return source == Source::cache ? "cache" : "child"; }

}  // namespace vantoro::OwnedStickyQualifier
