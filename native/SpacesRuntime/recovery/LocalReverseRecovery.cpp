#include "native/SpacesRuntime/recovery/LocalReverseRecovery.h"

#include "native/SpacesRuntime/recovery/LocalRecoveryChildSettlement.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecoveryRun.h"

namespace vantoro::LocalReverseRecovery {

QCoro::Task<LocalReverseRecoveryResult> run(platform::Uuid run, platform::Uuid selected, std::string expectedSourceSHA256,
                                            LocalAuthority localAuthority, platform::CancellationToken cancellation) {
    LocalReverseRecoveryRun invocation(run, selected, std::move(expectedSourceSHA256), std::move(localAuthority),
                                       std::move(cancellation));
    co_return co_await invocation.perform();
}

QCoro::Task<LocalRecoveryChildResult> reconcileChild(LocalRecoveryChildRequest request, LocalAuthority localAuthority,
                                                     platform::CancellationToken cancellation) {
    LocalRecoveryChildSettlement settlement(std::move(request), std::move(localAuthority), std::move(cancellation));
    co_return co_await settlement.reconcile();
}

QCoro::Task<LocalRecoveryChildRetirementResult> retireChild(LocalRecoveryChildRequest request, LocalAuthority localAuthority,
                                                            platform::CancellationToken cancellation) {
    LocalRecoveryChildSettlement settlement(std::move(request), std::move(localAuthority), std::move(cancellation));
    co_return co_await settlement.retire();
}

}  // namespace vantoro::LocalReverseRecovery
