#include "native/SpacesRuntime/session/LocalRecoveryMove.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {

QCoro::Task<void> NativeSpacesSession::moveForLocalRecovery(FreshLocalRestoreMove move, LocalRecoverySpaceBinding reviewedSpaces,
                                                            LocalAuthority localAuthority,
                                                            platform::CancellationToken cancellation) {
    LocalRecoveryMove recovery(*adapter_, journal_, directory_, {activity_, complete_, awaitingReview_}, move, reviewedSpaces,
                               std::move(localAuthority), std::move(cancellation));
    co_await recovery.run();
}

}  // namespace vantoro
