#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryRetiredChild.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What the progress ledger knows of one fresh move. Its state follows from
// which fields are present: pending on a child run, completed by it, retired
// (waiting for a new child) or skipped; LocalRecoveryProgress enforces them.
struct LocalRecoveryProgressEntry {
    FreshLocalRestoreMove move;
    std::optional<platform::Uuid> childRun;
    std::optional<platform::Uuid> childIntent;
    std::optional<std::string> pendingSHA256;                               // the child's journal when it was registered
    std::optional<std::string> completedSHA256;                             // the child's journal when it was proved completed
    std::optional<std::string> disposition;                                 // "completed-child" or a skip reason
    std::optional<std::vector<LocalRecoveryRetiredChild>> retiredChildren;  // oldest first

    bool operator==(const LocalRecoveryProgressEntry&) const = default;

    // The retired children, none when the list is absent.
    const std::vector<LocalRecoveryRetiredChild>& retired() const;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("move", self.move);
        visit("childRun", self.childRun);
        visit("childIntent", self.childIntent);
        visit("pendingSHA256", self.pendingSHA256);
        visit("completedSHA256", self.completedSHA256);
        visit("disposition", self.disposition);
        visit("retiredChildren", self.retiredChildren);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryProgressEntry fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
