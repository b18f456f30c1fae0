#include "native/SpacesRuntime/allocation/NativeAllDesktopTiling.h"
#include "native/SpacesRuntime/allocation/NativeCurrentSpaceTiling.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {

QCoro::Task<void> NativeSpacesSession::tileAllDesktops(uint32_t display, AuthorityRead authority,
                                                       platform::CancellationToken cancellation) {
    auto allocateSingletons = [this, display, authority, cancellation](SingletonAllocationRequest request) {
        return allocate(display, authority, std::move(request), cancellation);
    };
    NativeAllDesktopTiling tiling(
        {adapter_, journal_, directory_, activity_, complete_, awaitingReview_, allocation_, std::move(allocateSingletons)},
        display, std::move(authority), std::move(cancellation));
    co_await tiling.run();
}

QCoro::Task<void> NativeSpacesSession::tileCurrentSpace(uint32_t display, AuthorityRead authority,
                                                        platform::CancellationToken cancellation) {
    NativeCurrentSpaceTiling tiling(
        {*adapter_, journal_, directory_, activity_, complete_, awaitingReview_, allocation_.lastCurrentSpaceTile}, display,
        std::move(authority), std::move(cancellation));
    co_await tiling.run();
}

}  // namespace vantoro
