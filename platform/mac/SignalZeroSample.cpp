#include "platform/mac/SignalZeroSample.h"

#include <signal.h>

#include <cerrno>

#include "platform/process/ProcessTable.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {
namespace {

SignalZeroSample ofSimulated(int32_t pid) {
    const auto call = sim::SimulatedOperation::call("signalZero");
    if (!call) return {-1, ESRCH};
    if (sim::SimulatedOperation::failed(*call)) return {-1, sim::SimulatedOperation::errorCode(*call, ESRCH)};
    if (!call->state->app(pid)) return {-1, ESRCH};
    return {0, 0};
}

}  // namespace

SignalZeroSample SignalZeroSample::of(int32_t pid) {
    // kill() reads 0 and negative pids as process groups or every process:
    // such a sample would speak for processes other than the one asked about.
    if (pid < 1) return {-1, EINVAL};
    if (pid > kLargestLinuxPid) return ofSimulated(pid);
    errno = 0;
    const int result = ::kill(pid, 0);
    return {result, result == 0 ? 0 : errno};
}

}  // namespace vantoro::platform
