#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/calibration/OwnedStickyQualifier.h"
#include "native/SpacesRuntime/calibration/StickyTagReader.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"

namespace vantoro {

QCoro::Task<NativeQualifiedStickyProvider> NativeOwnedStickyCalibration::prepare(std::shared_ptr<NativeSpaceAdapter> adapter,
                                                                                 uint32_t display, std::function<bool()> valid) {
    auto qualified = co_await OwnedStickyQualifier::qualify(std::move(adapter), display, std::move(valid));
    co_return NativeQualifiedStickyProvider(std::move(qualified.qualification), &StickyTagReader::read);
}

}  // namespace vantoro
