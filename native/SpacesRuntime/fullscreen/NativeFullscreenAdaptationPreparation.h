#pragma once

#include <cstdint>
#include <functional>

#include "native/SpacesRuntime/ledger/FullscreenAdaptationOrigin.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The proof, taken right before one display adaptation, that the source is
// still the frontmost fullscreen window of the display showing it on a
// stable route, with the Spaces and their windows as they were before any
// display changed. Read-only: taking it changes nothing.
struct NativeFullscreenAdaptationPreparation {
    NativeFullscreenSource source;
    uint32_t physical = 0;
    uint64_t inputEpoch = 0;
    platform::Uuid id;
    uint64_t generation = 0;
    // Which adaptation of the generation this is, 0 to 3.
    uint8_t adaptationOrdinal = 0;
    // The display that shows the source's Space: the physical display, or
    // the private display it mirrors once adapted.
    uint32_t managed = 0;
    Snapshot before;

    bool operator==(const NativeFullscreenAdaptationPreparation&) const = default;

    // NativeSpaceFailure::cancelled when `stillValid` fails (or the task is
    // cancelled) at entry; identityChanged when it fails after the reads,
    // and for a source, route or Space that is not where it must be. The
    // reads' own errors pass through.
    static NativeFullscreenAdaptationPreparation capture(const NativeFullscreenSource& source, uint32_t physical,
                                                         uint32_t managed, uint64_t generation, uint8_t adaptationOrdinal,
                                                         uint64_t inputEpoch, const std::function<bool()>& stillValid,
                                                         const platform::CancellationToken& cancellation = {});

    // JournalError::invalidProof unless the preparation is one capture()
    // could have made.
    void validated() const;
    // The durable form a return record keeps.
    FullscreenAdaptationOrigin origin() const;
};

}  // namespace vantoro
