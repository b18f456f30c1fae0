#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/session/RestoreAuthority.h"
#include "native/SpacesRuntime/session/RestoreRouting.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"

namespace vantoro {

// What the phases of one restore share: the session's adapter, journal, run
// directory and restore navigator, the restore's authority and routing, and
// what one phase learns for the next (the Space reviewed routing returns to,
// whether the reverse moves began navigating).
class RestoreContext {
public:
    RestoreContext(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory,
                   std::shared_ptr<RestoreDesktopVisit>& restoreVisits, RestoreAuthority& authority,
                   const RestoreRouting& routing);

    NativeSpaceAdapter& adapter;
    DurableJournal& journal;
    const std::filesystem::path directory;
    std::shared_ptr<RestoreDesktopVisit>& restoreVisits;
    RestoreAuthority& authority;
    const RestoreRouting& routing;
    // Reviewed routing: the display's current Space before its navigator was made.
    std::optional<uint64_t> returnSpace;
    // A reverse move reached its Space visit in this restore.
    bool navigationBegun = false;

    // The session's navigator, made over `display` when it has none
    // ("desktop-restore-visits.json", in `navigationOnly` mode). One restore
    // works on one display: a navigator of another is JournalError::invalidProof.
    RestoreDesktopVisit& navigatorFor(uint32_t display, bool navigationOnly);
    // Awaits the caller's check before a restore effect under `valid`
    // (NativeSpacesSession::revalidateBeforeRestoreEffect).
    QCoro::Task<void> revalidate(RestoreAuthority::Valid valid) const;
};

}  // namespace vantoro
