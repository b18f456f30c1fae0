#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"
#include "native/SpacesRuntime/model/StickyHostQualification.h"

namespace vantoro {

// A sticky-window qualification valid for this host, ready to classify the
// windows of a planned desktop creation: which of them are shown on all
// Spaces (and may therefore appear on the new desktop) is read from their
// tag words against the qualification's mask.
//
// What a qualification is bound to is the host: the operating-system build
// and the application source it was measured on (`currentHost`).
class NativeQualifiedStickyProvider {
public:
    struct Host {
        std::string osBuild;
        std::string nativeSourceSHA256;

        bool operator==(const Host&) const = default;
    };

    // Two stable reads of the tag words of the given windows, one record per
    // window in the same order; throws when they cannot be read alike.
    using TagReader = std::function<std::vector<StableWindowTagEvidence>(const std::vector<Window>&)>;

    NativeQualifiedStickyProvider(StickyHostQualification qualification, TagReader reader)
        : qualification_(std::move(qualification)), reader_(std::move(reader)) {}

    const StickyHostQualification& qualification() const { return qualification_; }

    // The evidence of a planned create from `before` controlling `controlled`:
    // version 1, the qualification, and one fresh tag record for every window
    // of `before`'s membership. It satisfies the create capability's checks
    // (ProspectiveCreateEvidence::validate against its own qualification)
    // unless a controlled window is shown on all Spaces, which is
    // JournalError::invalidProof there. The reader's error passes on.
    ProspectiveCreateEvidence classify(const Snapshot& before, const std::set<Window>& controlled) const;

    // This host: the build (1 to 127 characters) and the SHA-256 of the main
    // bundle's "release-source.json", which must be a regular file (not a
    // link) of 1 to 2,000,000 bytes. A failed check is
    // JournalError::unqualified; an error reading the file passes through.
    static Host currentHost();

    static constexpr size_t kBuildLimit = StickyHostQualification::kBuildLimit;
    static constexpr size_t kManifestLimit = 2'000'000;

private:
    StickyHostQualification qualification_;
    TagReader reader_;
};

}  // namespace vantoro
