#pragma once

#include <optional>

#include "native/SpacesRuntime/Authority.h"
#include "native/SpacesRuntime/Command.h"
#include "native/SpacesRuntime/CompatLease.h"
#include "native/SpacesRuntime/IntentPhase.h"
#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/LocalCreateAbandonment.h"
#include "native/SpacesRuntime/LocalCreateReview.h"
#include "native/SpacesRuntime/LocalRecoveryChildRetirement.h"
#include "native/SpacesRuntime/LocalUnknownReverseReview.h"
#include "native/SpacesRuntime/MoveDispatchTelemetry.h"
#include "native/SpacesRuntime/MoveQualificationEvidence.h"
#include "native/SpacesRuntime/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/SetupNoDispatchReceipt.h"
#include "native/SpacesRuntime/Snapshot.h"
#include "platform/Uuid.h"

namespace vantoro {

// One journaled window move or desktop creation: recorded before dispatch,
// settled afterwards. `id`, `command`, `before`, `authority` and `reverseOf`
// never change once the intent exists.
struct Intent {
    using Phase = IntentPhase;

    platform::Uuid id;
    Command command;
    Snapshot before;
    Authority authority;
    std::optional<platform::Uuid> reverseOf;
    Phase phase = Phase::prepared;
    std::optional<Snapshot> after;
    std::optional<CompatLease> compatLease;
    std::optional<bool> relinquished;
    std::optional<SetupNoDispatchReceipt> setupNoDispatch;
    std::optional<MoveQualificationEvidence> moveQualification;
    std::optional<LocalCreateAbandonment> localCreateAbandonment;
    std::optional<LocalCreateReview> localCreateReview;
    std::optional<ProspectiveCreateEvidence> prospectiveCreate;
    std::optional<LocalUnknownReverseReview> localReverseReview;
    std::optional<MoveDispatchTelemetry> moveDispatch;
    std::optional<LocalRecoveryChildRetirement> localRecoveryRetirement;

    // All seventeen fields, absent equal to absent.
    bool operator==(const Intent&) const = default;

    JsonFields::OrderedJson toJson() const;
    static Intent fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
