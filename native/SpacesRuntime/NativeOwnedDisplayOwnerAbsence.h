#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/process/ProcessTable.h"

namespace vantoro {

// The process-table proof that the process which owned the private virtual
// display is gone: two queries for the owner find no entry, and a control query
// for the reading process itself finds its full entry, so the table answered.
namespace NativeOwnedDisplayOwnerAbsence {

inline constexpr int64_t kEntryBytes = platform::kProcessEntryBytes;

struct Proof {
    int32_t ownerPID = 0;
    uint64_t ownerBirth = 0;
    int32_t firstStatus = 0;
    int64_t firstBytes = 0;
    int32_t secondStatus = 0;
    int64_t secondBytes = 0;
    int32_t controlPID = 0;
    int32_t controlEntryPID = 0;
    int32_t controlStatus = 0;
    int64_t controlBytes = 0;
    uint64_t controlBirth = 0;
    uint32_t uid = 0;

    bool operator==(const Proof&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("ownerPID", self.ownerPID);
        visit("ownerBirth", self.ownerBirth);
        visit("firstStatus", self.firstStatus);
        visit("firstBytes", self.firstBytes);
        visit("secondStatus", self.secondStatus);
        visit("secondBytes", self.secondBytes);
        visit("controlPID", self.controlPID);
        visit("controlEntryPID", self.controlEntryPID);
        visit("controlStatus", self.controlStatus);
        visit("controlBytes", self.controlBytes);
        visit("controlBirth", self.controlBirth);
        visit("uid", self.uid);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Proof fromJson(const platform::JsonFields::Json& json);
};

// Queries the process table for the owner, then for this process, then for
// the owner again, and records what each answered with this process's epoch
// and user. Never throws: the proof is judged by `validate`.
Proof read(int32_t ownerPID, uint64_t ownerBirth);

// JournalError::invalidProof unless `proof` shows the owner `ownerPID` born at
// `ownerBirth` absent twice and the control query answered for this user.
void validate(const Proof& proof, int32_t ownerPID, uint64_t ownerBirth);

}  // namespace NativeOwnedDisplayOwnerAbsence
}  // namespace vantoro
