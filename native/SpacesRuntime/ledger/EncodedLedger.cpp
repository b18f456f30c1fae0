#include "native/SpacesRuntime/ledger/EncodedLedger.h"

#include <utility>

#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/JsonStreamWriter.h"

namespace vantoro {
namespace {

using platform::JsonStreamWriter;
using KeptBytes = std::vector<std::optional<std::string>>;

// The ledger's field list, with each intent written from its kept bytes or
// encoded once into them.
class LedgerWriter : public platform::JsonRecord::StreamWriter {
public:
    LedgerWriter(JsonStreamWriter& out, KeptBytes& kept) : StreamWriter(out), kept_(kept) {}

    using StreamWriter::operator();

    void operator()(const char* key, const std::vector<Intent>& intents) {
        out_.key(key);
        out_.beginArray();
        for (size_t index = 0; index < intents.size(); ++index) out_.encoded(bytesOf(intents[index], kept_[index]));
        out_.endArray();
    }

private:
    // Encoded at the depth it is placed at, so the nesting bound counts alike.
    const std::string& bytesOf(const Intent& intent, std::optional<std::string>& kept) {
        if (!kept) {
            JsonStreamWriter one(out_.depth());
            platform::JsonRecord::stream(intent, one);
            kept = one.take();
        }
        return *kept;
    }

    KeptBytes& kept_;
};

// The index of the first record with `id`; the records' size when there is none.
template <typename Record>
size_t indexOf(const std::vector<Record>& records, const platform::Uuid& id) {
    size_t index = 0;
    while (index < records.size() && records[index].id != id) ++index;
    return index;
}

// `change` applied to a copy of `record`, which takes the result only when it returns.
template <typename Record>
void changeOne(Record& record, const std::function<void(Record&)>& change) {
    Record changed = record;
    change(changed);
    record = std::move(changed);
}

}  // namespace

EncodedLedger::EncodedLedger(Ledger ledger) : ledger_(std::move(ledger)) {}

void EncodedLedger::change(const std::function<void(Ledger&)>& change) {
    intentBytes_.clear();
    changeOne(ledger_, change);
}

EncodedLedger::RecordChange EncodedLedger::changeIntent(const platform::Uuid& id, const std::function<void(Intent&)>& change) {
    const size_t index = indexOf(ledger_.intents, id);
    if (index == ledger_.intents.size()) return RecordChange::noSuchRecord;
    if (index < intentBytes_.size()) intentBytes_[index].reset();
    changeOne(ledger_.intents[index], change);
    return RecordChange::made;
}

void EncodedLedger::appendIntent(Intent intent) { ledger_.intents.push_back(std::move(intent)); }

EncodedLedger::RecordChange EncodedLedger::changeFrameIntent(const platform::Uuid& id,
                                                             const std::function<void(FrameIntent&)>& change) {
    if (!ledger_.frames) return RecordChange::noSuchRecord;
    const size_t index = indexOf(*ledger_.frames, id);
    if (index == ledger_.frames->size()) return RecordChange::noSuchRecord;
    changeOne((*ledger_.frames)[index], change);
    return RecordChange::made;
}

void EncodedLedger::appendFrameIntent(FrameIntent frame) {
    if (!ledger_.frames) ledger_.frames.emplace();
    ledger_.frames->push_back(std::move(frame));
}

std::string EncodedLedger::encode() const {
    // Intents appended since the last encoding (or all, after a whole change) have no entry yet.
    intentBytes_.resize(ledger_.intents.size());
    JsonStreamWriter out;
    out.beginObject();
    LedgerWriter visitor(out, intentBytes_);
    Ledger::fields(ledger_, visitor);
    out.endObject();
    return out.take();
}

}  // namespace vantoro
