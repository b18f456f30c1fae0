#include "native/SpacesRuntime/allocation/NativeSpaceAllocation.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {

QCoro::Task<void> NativeSpacesSession::arrange(uint32_t display, AuthorityRead authority,
                                               platform::CancellationToken cancellation) {
    co_await allocate(display, std::move(authority), std::nullopt, std::move(cancellation));
}

QCoro::Task<void> NativeSpacesSession::allocate(uint32_t display, AuthorityRead authority,
                                                std::optional<SingletonAllocationRequest> singletons,
                                                platform::CancellationToken cancellation) {
    NativeSpaceAllocation allocation(
        {adapter_, journal_, directory_, activity_, complete_, awaitingReview_, excludedWindows_, actionableWindowCount_,
         allocation_, usesAutomaticStickyQualification_, prospectiveCreateProvider_},
        display, std::move(authority), std::move(singletons), std::move(cancellation));
    co_await allocation.run();
}

}  // namespace vantoro
