#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"

#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"

namespace vantoro::CapCutPreDisplayExitRecovery {

bool heldByRefresh(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CapCutRefreshFailure& failure) {
        return failure == CapCutRefreshFailure::Case::held;
    } catch (...) {
        return false;
    }
}

bool mayRetry(const std::exception_ptr& error, bool released, bool monitorsRetained, std::optional<uint64_t> originalEpoch,
              bool eligible) {
    return released && monitorsRetained && originalEpoch.has_value() && eligible && heldByRefresh(error);
}

}  // namespace vantoro::CapCutPreDisplayExitRecovery
