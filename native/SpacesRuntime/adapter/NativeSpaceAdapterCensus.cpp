#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/adapter/NativeSpaceIdentityReport.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {
namespace {

constexpr size_t kReportValues = 128;

std::optional<std::vector<uint64_t>> firstValues(std::optional<std::vector<uint64_t>> values) {
    if (values && values->size() > kReportValues) values->resize(kReportValues);
    return values;
}

}  // namespace

void NativeSpaceAdapter::beginDesktopCensus() {
    censusBindings_ = NativeSpaceBindings{};
    censusHidden_.clear();
}

void NativeSpaceAdapter::discardDesktopCensus() {
    censusBindings_.reset();
    retireBindings();
}

void NativeSpaceAdapter::retireBindings() {
    censusHidden_.clear();
    censusBindings_.reset();
    bindings_.clear();
    actionableWindows_.clear();
    visibleActionableWindows_.clear();
    admissionRaw_.reset();
    censusClassified_.clear();
    censusClassifications_.clear();
    censusMinimized_.clear();
    censusUnresolved_.clear();
}

void NativeSpaceAdapter::requireCompleteDesktopCensus(uint32_t display) const {
    if (!admissionRaw_) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    std::set<uint64_t> desktops;
    for (const auto& space : admissionRaw_->spaces) {
        if (space.display == display && space.ordinary) desktops.insert(space.id);
    }
    std::vector<Window> offending;
    for (const auto& window : censusUnresolved_) {
        const auto row = std::find_if(admissionRaw_->windows.begin(), admissionRaw_->windows.end(),
                                      [&](const RawSpaceWindow& raw) { return raw.window == window; });
        const bool onDisplay = row != admissionRaw_->windows.end() &&
                               std::any_of(row->membership.begin(), row->membership.end(),
                                           [&](uint64_t space) { return desktops.count(space) != 0; });
        if (row == admissionRaw_->windows.end() || onDisplay) offending.push_back(window);
    }
    if (offending.empty()) return;
    std::sort(offending.begin(), offending.end(), [](const Window& a, const Window& b) { return a.id < b.id; });
    std::string evidence;
    for (const auto& window : offending) {
        if (!evidence.empty()) evidence += "; ";
        evidence += "id=" + std::to_string(window.id) + ",pid=" + std::to_string(window.pid) +
                    ",birth=" + std::to_string(window.processEpoch) + ",reason=1(AX-unmatched-ordinary)";
    }
    throw NativeSpaceFailure::censusEvidence(evidence);
}

void NativeSpaceAdapter::writeCensus(std::string_view data, const std::string& prefix) const {
    if (!censusReceiptDirectory_) return;
    const auto file = *censusReceiptDirectory_ / (prefix + platform::Uuid::random().string() + ".json");
    // A receipt that cannot be created, or whose directory cannot be synced, is
    // a capability the desktop no longer offers; a failed write stays the storage error.
    SecureStorage::CreateFailures failures;
    failures.create = JournalError::Case::unsafeStorage;
    failures.directory = JournalError::Case::unsafeStorage;
    try {
        SecureStorage::createOnce(file, data, failures);
    } catch (const JournalError& error) {
        if (error == JournalError::Case::unsafeStorage) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
        throw;
    }
}

void NativeSpaceAdapter::censusIdentity(int64_t stage, std::optional<uint32_t> id, std::optional<int32_t> pid,
                                        std::optional<std::vector<uint64_t>> expected,
                                        std::optional<std::vector<uint64_t>> observed,
                                        std::optional<int64_t> observedCount) const {
    const NativeSpaceIdentityReport report{1, stage, id, pid, firstValues(std::move(expected)),
                                           firstValues(std::move(observed)), observedCount};
    writeCensus(platform::JsonWriter::write(report.toJson()), "census-identity-");
    throw NativeSpaceFailure::censusIdentity(stage, id, pid);
}

}  // namespace vantoro
