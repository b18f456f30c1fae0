#include "native/App/capture/start/CaptureStartPhysicalFallback.h"

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

bool CaptureStartPhysicalFallback::cancelledByLocalInput(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const NativeSpaceFailure& failure) {
        return failure == NativeSpaceFailure::Case::cancelled;
    } catch (const platform::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace vantoro
