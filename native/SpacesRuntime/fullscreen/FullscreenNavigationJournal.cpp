#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/encoding/JsonWriter.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {
namespace {

constexpr SecureStorage::ReadPolicy kNavigationRead{FullscreenNavigationJournal::kSizeLimit, 8192, JournalError::Case::bound,
                                                    JournalError::Case::bound, false};

void requireIntact(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::corrupt);
}

void validateRecord(const FullscreenNavigationRecord& record) {
    requireIntact(record.adaptationOrdinal <= FullscreenAdaptationOrigin::kMaxOrdinal && record.window.id != 0 &&
                  record.window.pid >= 1 && record.window.processEpoch != 0 && record.space != 0 && record.display != 0 &&
                  record.physical != 0 && record.virtualDisplay != 0 && record.physical != record.virtualDisplay &&
                  record.captured == record.virtualDisplay);
    requireIntact(FullscreenAdaptationOrigin::showsSource(record.before, record.window, record.space, record.display));
    if (!record.adaptationOrigin) return;
    requireIntact(record.display == record.physical && record.adaptationOrigin->inputEpoch == record.inputEpoch);
    record.adaptationOrigin->validate(record.window, record.space, record.display);
}

}  // namespace

FullscreenNavigationJournal::FullscreenNavigationJournal(const std::filesystem::path& directory, const std::string& filename) {
    if (filename != kNavigationFile && filename != kReturnFile) throw JournalError(JournalError::Case::invalidProof);
    SecureStorage::requirePrivateDirectory(directory);
    url_ = directory / filename;
    expected_ = read(url_);
    if (expected_) ledger_ = decode(*expected_);
}

bool FullscreenNavigationJournal::requiresHold(const std::filesystem::path& directory) {
    for (const char* name : {kNavigationFile, kReturnFile}) {
        const auto bytes = read(directory / name);
        if (!bytes) continue;
        for (const auto& record : decode(*bytes).records) {
            if (record.phase == FullscreenNavigationRecord::Phase::unknown) return true;
        }
    }
    return false;
}

std::optional<std::string> FullscreenNavigationJournal::read(const std::filesystem::path& file) {
    return SecureStorage::read(file, kNavigationRead);
}

FullscreenNavigationLedger FullscreenNavigationJournal::decode(std::string_view bytes) {
    FullscreenNavigationLedger ledger = JournalError::corruptUnlessDecoded(
        [&] { return FullscreenNavigationLedger::fromJson(platform::JsonFields::parse(bytes)); });
    requireIntact(ledger.format == 1 && ledger.records.size() <= kMaxRecords);
    std::set<platform::Uuid> ids;
    std::set<std::pair<uint64_t, uint8_t>> adaptations;
    for (const auto& record : ledger.records) {
        requireIntact(ids.insert(record.id).second);
    }
    for (const auto& record : ledger.records) {
        requireIntact(adaptations.insert({record.generation, record.adaptationOrdinal}).second);
    }
    for (const auto& record : ledger.records) validateRecord(record);
    return ledger;
}

void FullscreenNavigationJournal::insert(const FullscreenNavigationRecord& record) {
    JournalError::require(ledger_.records.size() < kMaxRecords, JournalError::Case::unresolved);
    const bool blocked = std::any_of(ledger_.records.begin(), ledger_.records.end(), [&](const FullscreenNavigationRecord& kept) {
        return kept.phase == FullscreenNavigationRecord::Phase::unknown ||
               (kept.generation == record.generation && kept.adaptationOrdinal == record.adaptationOrdinal);
    });
    JournalError::require(!blocked, JournalError::Case::unresolved);
    ledger_.records.push_back(record);
    commit();
}

void FullscreenNavigationJournal::confirm(const platform::Uuid& id) {
    JournalError::require(!ledger_.records.empty() && ledger_.records.back().id == id &&
                              ledger_.records.back().phase == FullscreenNavigationRecord::Phase::unknown,
                          JournalError::Case::invalidProof);
    ledger_.records.back().phase = FullscreenNavigationRecord::Phase::confirmed;
    commit();
}

void FullscreenNavigationJournal::commit() {
    JournalError::require(!poisoned_, JournalError::Case::corrupt);
    // Someone else changed the file: refused without poisoning, the disk untouched.
    JournalError::require(read(url_) == expected_, JournalError::Case::corrupt);
    const std::string bytes = platform::JsonWriter::write(ledger_.toJson());
    // Nothing a reader would refuse is ever written.
    decode(bytes);
    JournalError::require(bytes.size() <= kSizeLimit, JournalError::Case::bound);
    try {
        SecureStorage::replace(url_, bytes, SecureStorage::stagingFolder(url_.parent_path()));
    } catch (...) {
        // The rename may or may not have happened: what is on disk is no longer known.
        poisoned_ = true;
        throw;
    }
    expected_ = bytes;
}

}  // namespace vantoro
