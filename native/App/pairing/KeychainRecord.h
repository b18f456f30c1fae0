#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "native/App/pairing/KeychainRemoval.h"
#include "native/App/pairing/MacError.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/Keychain.h"

namespace vantoro::KeychainRecord {

// A record stored as its JSON in one keychain item: nothing when there is no
// item, it cannot be read now, or its data does not decode. Never throws.
template <typename Record>
std::optional<Record> load(const platform::Keychain::Item& item, bool allowAuthenticationUI) {
    platform::Keychain::ReadResult result = platform::Keychain::read(item, allowAuthenticationUI);
    std::optional<Record> record;
    if (result.status == platform::Keychain::Status::success) {
        try {
            record = Record::fromJSON(platform::JsonFields::parse(result.data));
        } catch (const platform::DecodingError&) {
        }
    }
    OPENSSL_cleanse(result.data.data(), result.data.size());
    return record;
}

// Writes the record's JSON over the item, or adds the item when there is
// none. Throws the JSON writer's error before anything is written,
// MacError::message(`addFailed`) when adding fails, and
// MacError::message("Keychain update failed.") when updating fails.
template <typename Record>
void save(const platform::Keychain::Item& item, const Record& record, const char* addFailed) {
    std::string data = platform::JsonWriter::write(record.json());
    const platform::Keychain::SaveResult result = platform::Keychain::save(item, data);
    OPENSSL_cleanse(data.data(), data.size());
    if (result == platform::Keychain::SaveResult::addFailed) throw MacError::message(addFailed);
    if (result == platform::Keychain::SaveResult::updateFailed) throw MacError::message("Keychain update failed.");
}

// Deletes the item; an absent item counts as removed.
inline KeychainRemoval remove(const platform::Keychain::Item& item) {
    return platform::Keychain::remove(item) == platform::Keychain::Status::success ? KeychainRemoval::removed
                                                                                   : KeychainRemoval::failed;
}

}  // namespace vantoro::KeychainRecord
