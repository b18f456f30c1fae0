#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/ledger/Ledger.h"

namespace vantoro {

// A run's ledger held together with the stored bytes of each of its intents,
// so that encoding it again costs what changed since, not the whole ledger.
//
// The ledger can be changed only through the calls below, and each drops the
// kept bytes of every intent it hands out for changing before it does so:
// bytes are kept only for intents nobody could have changed since they were
// encoded, so they cannot go stale. Each change is all or nothing: when
// `change` throws, the ledger is as it was.
class EncodedLedger {
public:
    EncodedLedger() = default;
    explicit EncodedLedger(Ledger ledger);

    const Ledger& value() const { return ledger_; }

    // What a change of one record found.
    enum class RecordChange { made, noSuchRecord };

    // Any change to the whole ledger; every intent's bytes are dropped.
    void change(const std::function<void(Ledger&)>& change);
    // A change to the first intent with `id` alone; nothing changes, and
    // `change` is not called, when there is none.
    [[nodiscard]] RecordChange changeIntent(const platform::Uuid& id, const std::function<void(Intent&)>& change);
    void appendIntent(Intent intent);
    // A change to the first frame intent with `id` alone, as changeIntent.
    // The intents' bytes are kept.
    [[nodiscard]] RecordChange changeFrameIntent(const platform::Uuid& id, const std::function<void(FrameIntent&)>& change);
    void appendFrameIntent(FrameIntent frame);

    // Ledger::encode() of the value, encoding only the intents whose bytes
    // are not kept. Throws platform::JsonWriteError as Ledger::encode does.
    std::string encode() const;

private:
    Ledger ledger_;
    // An entry per intent, in order, up to the last one encoded: its bytes,
    // or nothing until it is encoded again.
    mutable std::vector<std::optional<std::string>> intentBytes_;
};

}  // namespace vantoro
