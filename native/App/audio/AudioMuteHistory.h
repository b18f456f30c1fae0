#pragma once

#include <vector>

#include "native/App/audio/AudioMuteRecord.h"

namespace vantoro {

// The rule a journal's stored history must keep: each snapshot's records
// follow from the previous snapshot's by allowed phase changes only.
namespace AudioMuteHistory {

// The most records one snapshot may hold.
inline constexpr size_t maximumRecords = 16;

// `snapshots` holds each snapshot's records, oldest first. Valid when it is
// not empty and every snapshot holds at most 16 records with distinct device
// ids, usable targets and values of 0 or 1; keeps every target of the one
// before; brings a new target in as "observed"; and changes a known
// record's phase only to an allowed successor that meets its entry
// condition (an unchanged phase keeps its observed value).
bool valid(const std::vector<std::vector<AudioMuteRecord>>& snapshots);

}  // namespace AudioMuteHistory
}  // namespace vantoro
