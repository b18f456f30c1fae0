#pragma once

#include <optional>

#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/Command.h"
#include "native/SpacesRuntime/model/CompatLease.h"
#include "native/SpacesRuntime/ledger/IntentPhase.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/LocalCreateAbandonment.h"
#include "native/SpacesRuntime/ledger/LocalCreateReview.h"
#include "native/SpacesRuntime/ledger/LocalRecoveryChildRetirement.h"
#include "native/SpacesRuntime/ledger/LocalUnknownReverseReview.h"
#include "native/SpacesRuntime/ledger/MoveDispatchTelemetry.h"
#include "native/SpacesRuntime/ledger/MoveQualificationEvidence.h"
#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/ledger/SetupNoDispatchReceipt.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("command", self.command);
        visit("before", self.before);
        visit("authority", self.authority);
        visit("reverseOf", self.reverseOf);
        visit("phase", self.phase, IntentPhaseCodec{});
        visit("after", self.after);
        visit("compatLease", self.compatLease);
        visit("relinquished", self.relinquished);
        visit("setupNoDispatch", self.setupNoDispatch);
        visit("moveQualification", self.moveQualification);
        visit("localCreateAbandonment", self.localCreateAbandonment);
        visit("localCreateReview", self.localCreateReview);
        visit("prospectiveCreate", self.prospectiveCreate);
        visit("localReverseReview", self.localReverseReview);
        visit("moveDispatch", self.moveDispatch);
        visit("localRecoveryRetirement", self.localRecoveryRetirement);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Intent fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
