#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/diagnostics/RemoteDiagnosticText.h"
#include "platform/encoding/JsonFields.h"
#include "platform/process/ProcessTable.h"

namespace vantoro {
namespace {

using Failure = RemoteDiagnosticOutbox::Failure;

// One look at the process table.
bool observedGone(int32_t pid, uint64_t birth) {
    const auto& table = platform::ProcessTable::current();
    const platform::ProcessEntryQuery entry = table.bsdInfoQuery(pid);
    if (entry.status != 0) return false;
    if (entry.bytes == 0) return true;
    if (entry.bytes != platform::kProcessEntryBytes || entry.entryPid != pid) return false;
    const uint64_t started = table.birth(pid);
    return started != 0 && started != birth;
}

}  // namespace

bool RemoteDiagnosticLifecycle::Marker::valid() const {
    return RemoteDiagnosticText::canonicalIdentifier(id) && pid > 0 && birth != 0 && at >= 0 &&
           RemoteDiagnosticText::validVersion(appVersion);
}

nlohmann::json RemoteDiagnosticLifecycle::Marker::json() const {
    return {{"id", id}, {"pid", pid}, {"birth", birth}, {"at", at}, {"appVersion", appVersion}};
}

RemoteDiagnosticLifecycle::Marker RemoteDiagnosticLifecycle::Marker::decode(const nlohmann::json& value) {
    namespace Json = platform::JsonFields;
    const auto& object = Json::object(value, "lifecycle marker");
    return {Json::string(Json::required(object, "id")), Json::int32(Json::required(object, "pid")),
            Json::uint64(Json::required(object, "birth")), Json::int64(Json::required(object, "at")),
            Json::string(Json::required(object, "appVersion"))};
}

nlohmann::json RemoteDiagnosticLifecycle::Finish::json() const { return {{"id", id}}; }

RemoteDiagnosticLifecycle::Finish RemoteDiagnosticLifecycle::Finish::decode(const nlohmann::json& value) {
    namespace Json = platform::JsonFields;
    return {Json::string(Json::required(Json::object(value, "lifecycle finish"), "id"))};
}

RemoteDiagnosticLifecycle::RemoteDiagnosticLifecycle(std::filesystem::path directory) : files_(std::move(directory)) {}

void RemoteDiagnosticLifecycle::begin(const Marker& marker) const {
    if (!marker.valid()) throw Failure(Failure::Case::invalid, "the lifecycle marker is not valid");
    files_.write(RemoteDiagnosticOutbox::encoded(marker.json()), startedName(marker.id));
}

void RemoteDiagnosticLifecycle::finish(const Marker& marker) const {
    if (!marker.valid()) throw Failure(Failure::Case::invalid, "the lifecycle marker is not valid");
    if (files_.read(startedName(marker.id)) != RemoteDiagnosticOutbox::encoded(marker.json()))
        throw Failure(Failure::Case::invalid, "the started file is not this run's marker");
    files_.write(RemoteDiagnosticOutbox::encoded(Finish{marker.id}.json()), endedName(marker.id));
}

RemoteDiagnosticLifecycle::Closing RemoteDiagnosticLifecycle::closing(const std::vector<std::string>& listed,
                                                                      const std::string& name, const std::string& id) const {
    if (!std::binary_search(listed.begin(), listed.end(), name)) return Closing::absent;
    try {
        return Finish::decode(platform::JsonFields::parse(files_.read(name))).id == id ? Closing::closes : Closing::unsound;
    } catch (const std::exception&) {
        return Closing::unsound;
    }
}

void RemoteDiagnosticLifecycle::reportUnclean(const RemoteDiagnosticOutbox& outbox, const IsGone& isGone) {
    const std::vector<std::string> listed = files_.names();
    heldRecords_ = 0;
    for (const auto& name : listed) {
        if (name.rfind("started-", 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        std::optional<Marker> marker;
        try {
            marker = Marker::decode(platform::JsonFields::parse(files_.read(name)));
        } catch (const std::exception&) {
        }
        if (!marker || !marker->valid() || name != startedName(marker->id)) {
            ++heldRecords_;
            continue;
        }
        // An ended file decides over a reported one.
        Closing closed = closing(listed, endedName(marker->id), marker->id);
        if (closed == Closing::absent) closed = closing(listed, reportedName(marker->id), marker->id);
        if (closed == Closing::unsound) ++heldRecords_;
        if (closed != Closing::absent || !isGone(marker->pid, marker->birth)) continue;
        const RemoteDiagnosticIncident report{marker->id, "unexpected-exit", marker->at, marker->appVersion, {}};
        try {
            outbox.enqueue(report);
        } catch (const RemoteDiagnosticOutbox::Failure&) {
            // A report an earlier build left unsound under this name is held
            // for review, like any unsound record; the scan goes on, so the
            // lost runs after it are still reported.
            if (!outbox.holdsOtherReport(report)) throw;
            ++heldRecords_;
            continue;
        }
        files_.write(RemoteDiagnosticOutbox::encoded(Finish{marker->id}.json()), reportedName(marker->id));
    }
}

bool RemoteDiagnosticLifecycle::earlierRunGone(int32_t pid, uint64_t birth) {
    return pid != getpid() && birth != 0 && ownerDefinitelyGone(pid, birth);
}

bool RemoteDiagnosticLifecycle::ownerDefinitelyGone(int32_t pid, uint64_t birth) {
    return observedGone(pid, birth) && observedGone(pid, birth);
}

}  // namespace vantoro
