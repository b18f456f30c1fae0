#include "native/SpacesRuntime/session/RestoreContext.h"

#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/session/RestoreRevalidation.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"

namespace vantoro {

RestoreContext::RestoreContext(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory,
                               std::shared_ptr<RestoreDesktopVisit>& restoreVisits, RestoreAuthority& authority,
                               const RestoreRouting& routing)
    : adapter(adapter),
      journal(journal),
      directory(std::move(directory)),
      restoreVisits(restoreVisits),
      authority(authority),
      routing(routing) {}

RestoreDesktopVisit& RestoreContext::navigatorFor(uint32_t display, bool navigationOnly) {
    if (!restoreVisits) {
        restoreVisits = std::make_shared<RestoreDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(adapter), directory,
                                                              display, DesktopVisitJournal::kRestoreVisits, navigationOnly,
                                                              RunRetirementReceipts::check());
    }
    JournalError::require(restoreVisits->display() == display, JournalError::Case::invalidProof);
    return *restoreVisits;
}

QCoro::Task<void> RestoreContext::revalidate(RestoreAuthority::Valid valid) const {
    co_await RestoreRevalidation::beforeEffect(routing.beforeEffect(), std::move(valid), authority.cancellation());
}

}  // namespace vantoro
