#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/retiring/RetirementLocks.h"

namespace vantoro::NativeOwnedDisplayObservedRetirement {

// What `inspect` prints: the three pins the operator passes back to `retire`,
// with the record and the sample they were taken from.
struct Inspection {
    std::string ledgerSHA256;
    std::string metadataSHA256;
    std::string observationSHA256;
    NativeOwnedDisplayPreparation preparation;
    Observation observation;

    bool operator==(const Inspection&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("ledgerSHA256", self.ledgerSHA256);
        visit("metadataSHA256", self.metadataSHA256);
        visit("observationSHA256", self.observationSHA256);
        visit("preparation", self.preparation);
        visit("observation", self.observation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Inspection fromJson(const platform::JsonFields::Json& json);
};

// Runs `body` (a callable answering a QCoro::Task) under the run's
// RetirementLocks and answers its value or error; the locks go however it ends.
template <typename Body>
auto withLocks(std::filesystem::path directory, Body body) -> decltype(body()) {
    return underRetirementLocks(std::move(directory), std::move(body));
}

// Under the locks: the run's ledger and files checked together (`context`)
// and one sample of the present desktop for `physicalUUID`; answers the
// canonical bytes of the Inspection. Writes nothing; every error passes on.
QCoro::Task<std::string> inspect(std::filesystem::path directory, std::string physicalUUID);

// Under the locks and an input guard: this build's own manifest (its SHA-256
// `reviewerSHA`), the run and its files still as pinned, no receipt yet, three
// samples (100 ms, then 1 ms apart) equal to the pinned one and to each other,
// no local input at any check, the run unchanged afterwards and the finished
// receipt valid; then writes "owned-display-observed-retirement.json" once.
// A failed pin, a changed run, input or an existing retirement is
// JournalError::invalidProof; the errors of the steps pass on. Nothing is
// written unless every check passed.
QCoro::Task<void> retire(std::filesystem::path directory, std::string ledgerSHA, std::string metadataSHA,
                         std::string observationSHA, std::string physicalUUID, std::string reviewerSHA, std::string manifest);

}  // namespace vantoro::NativeOwnedDisplayObservedRetirement
