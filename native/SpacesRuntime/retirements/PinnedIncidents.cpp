#include "native/SpacesRuntime/retirements/PinnedIncidents.h"

#include <cassert>
#include <utility>

namespace vantoro {
namespace {

const PinnedIncidents* standIn = nullptr;

const PinnedIncidents& builtIn() {
    static const PinnedIncidents records;
    return records;
}

}  // namespace

const PinnedFullscreenRun::Table& PinnedIncidents::table(Review review) const {
    switch (review) {
        case Review::normalization: return normalization;
        case Review::sourceEnded: return sourceEnded;
        case Review::split: return split;
    }
    return normalization;
}

const PinnedIncidents& PinnedIncidents::current() { return standIn ? *standIn : builtIn(); }

PinnedIncidents::ScopedOverride::ScopedOverride(PinnedIncidents records) : records_(std::move(records)) {
    assert(standIn == nullptr);
    standIn = &records_;
}

PinnedIncidents::ScopedOverride::~ScopedOverride() { standIn = nullptr; }

}  // namespace vantoro
