#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <system_error>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/StagingFolder.h"

namespace vantoro {
namespace {

using Failure = RemoteDiagnosticOutbox::Failure;
using Case = Failure::Case;
namespace fs = std::filesystem;

bool privateToUser(const struct stat& status) { return status.st_uid == geteuid() && (status.st_mode & 077) == 0; }

bool trustedDirectory(const struct stat& status) { return S_ISDIR(status.st_mode) && privateToUser(status); }

bool trustedFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && privateToUser(status) && status.st_nlink == 1 && status.st_size >= 1 &&
           static_cast<size_t>(status.st_size) <= RemoteDiagnosticOutbox::fileLimit;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A session snapshot: "capture" with stage 0; delivered after every failure report.
bool snapshot(const RemoteDiagnosticIncident& report) {
    const auto stage = report.fields.find("stage");
    return report.type == "capture" && stage != report.fields.end() && stage->second == 0;
}

// Opens the directory the path names now, and proves it the one trusted:
// private to this user and not replaced since it was opened.
platform::FileDescriptor openTrustedDirectory(const fs::path& directory) {
    platform::FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) throw Failure(Case::unsafe, "the outbox directory cannot be opened");
    struct stat status {};
    struct stat named {};
    if (::fstat(opened.get(), &status) != 0 || !trustedDirectory(status) || ::lstat(directory.c_str(), &named) != 0 ||
        named.st_dev != status.st_dev || named.st_ino != status.st_ino)
        throw Failure(Case::unsafe, "the outbox directory is not private to this user");
    return opened;
}

// The staging folder beside the outbox, where no reader of the outbox lists:
// a file is written and synced there and only then takes its name, so a
// writer that dies leaves the name absent or whole.
platform::StagingFolder openOutboxStaging(const fs::path& directory) {
    try {
        return platform::StagingFolder::open(directory.parent_path() / platform::DurableFile::kStagingName);
    } catch (const platform::DurableFileError& error) {
        throw Failure(Case::unsafe, error.what());
    }
}

// The outbox's case for a failed step of a publish.
Case publishFailure(platform::DurableFileError::Step step) {
    using Step = platform::DurableFileError::Step;
    switch (step) {
        case Step::create:
        case Step::rename: return Case::conflict;
        case Step::write:
        case Step::fileSync:
        case Step::close:
        case Step::directorySync: return Case::durability;
        case Step::open:
        case Step::fileType:
        case Step::clean: return Case::unsafe;
    }
    return Case::durability;
}

}  // namespace

RemoteDiagnosticOutbox::Failure::Failure(Case failureCase, const std::string& detail)
    : std::runtime_error("remote diagnostic outbox: " + detail), case_(failureCase) {}

nlohmann::json RemoteDiagnosticOutbox::Receipt::json() const { return {{"reportId", reportId}, {"acceptedAt", acceptedAt}}; }

RemoteDiagnosticOutbox::Receipt RemoteDiagnosticOutbox::Receipt::decode(const nlohmann::json& value) {
    namespace Json = platform::JsonFields;
    const auto& object = Json::object(value, "diagnostic receipt");
    return {Json::string(Json::required(object, "reportId")), Json::int64(Json::required(object, "acceptedAt"))};
}

RemoteDiagnosticOutbox::RemoteDiagnosticOutbox(fs::path directory) : directory_(std::move(directory)) {
    struct stat status {};
    if (::lstat(directory_.c_str(), &status) != 0) {
        if (errno != ENOENT) throw Failure(Case::unsafe, "the outbox directory cannot be examined");
        if (::mkdir(directory_.c_str(), 0700) != 0)
            throw std::system_error(errno, std::generic_category(), "creating " + directory_.string());
        if (::lstat(directory_.c_str(), &status) != 0) throw Failure(Case::unsafe, "the outbox directory cannot be examined");
    }
    if (!trustedDirectory(status)) throw Failure(Case::unsafe, "the outbox directory is not private to this user");
}

std::string RemoteDiagnosticOutbox::encoded(const nlohmann::json& value) { return platform::JsonWriter::canonical(value); }

bool RemoteDiagnosticOutbox::validName(const std::string& name) {
    static const std::regex pattern("^(report|accepted|started|ended|reported)-[0-9A-F-]{36}\\.json$");
    return std::regex_match(name, pattern);
}

std::string RemoteDiagnosticOutbox::reportName(const std::string& reportId) { return "report-" + reportId + ".json"; }

std::string RemoteDiagnosticOutbox::receiptName(const std::string& reportId) { return "accepted-" + reportId + ".json"; }

void RemoteDiagnosticOutbox::write(const std::string& data, const std::string& name) const {
    if (!validName(name)) throw Failure(Case::invalid, "the file name breaks the name rule");
    if (data.empty() || data.size() > fileLimit) throw Failure(Case::invalid, "the data is empty or too large");
    const platform::FileDescriptor directory = openTrustedDirectory(directory_);
    const platform::StagingFolder staging = openOutboxStaging(directory_);
    try {
        platform::DurableFile::publish(staging, directory, name, data, platform::DurableFile::Publish::once);
    } catch (const platform::DurableFileError& error) {
        if (error.step() != platform::DurableFileError::Step::rename || error.code() != std::errc::file_exists)
            throw Failure(publishFailure(error.step()), error.what());
        if (read(name) == data) return;
        throw Failure(Case::conflict, name + " already holds other bytes");
    }
}

bool RemoteDiagnosticOutbox::holdsOtherReport(const RemoteDiagnosticIncident& incident) const {
    const platform::FileDescriptor directory = openTrustedDirectory(directory_);
    const std::string name = reportName(incident.reportId);
    struct stat status {};
    if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    try {
        return read(name) != encoded(incident.body());
    } catch (const Failure&) {
        return true;
    }
}

std::string RemoteDiagnosticOutbox::read(const std::string& name) const {
    if (!validName(name)) throw Failure(Case::unsafe, "the file name breaks the name rule");
    const fs::path path = directory_ / name;
    // Non-blocking, so a FIFO in a file's place cannot stall the reader; the type check refuses it.
    const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file) throw Failure(Case::unsafe, name + " cannot be opened");
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !trustedFile(status)) throw Failure(Case::unsafe, name + " is not trusted");
    const auto size = static_cast<size_t>(status.st_size);
    // One byte more than the size, so a file that grew is noticed.
    std::string bytes(size + 1, '\0');
    size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + total, bytes.size() - total);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::system_error(errno, std::generic_category(), "reading " + path.string());
        if (count == 0) break;
        total += static_cast<size_t>(count);
    }
    if (total != size) throw Failure(Case::unsafe, name + " changed its size while read");
    bytes.resize(size);
    return bytes;
}

void RemoteDiagnosticOutbox::enqueue(const RemoteDiagnosticIncident& incident) const {
    if (!incident.valid()) throw Failure(Case::invalid, "the report is not valid");
    write(encoded(incident.body()), reportName(incident.reportId));
}

std::vector<std::string> RemoteDiagnosticOutbox::names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The sound report stored under `name`, or nothing when it is to be held.
std::optional<RemoteDiagnosticIncident> RemoteDiagnosticOutbox::readReport(const std::string& name) const {
    try {
        const std::string bytes = read(name);
        auto report = RemoteDiagnosticIncident::decode(platform::JsonFields::parse(bytes));
        if (!report.valid() || name != reportName(report.reportId) || bytes != encoded(report.body())) return std::nullopt;
        return report;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool RemoteDiagnosticOutbox::soundReceipt(const std::string& reportId) const {
    try {
        const auto receipt = Receipt::decode(platform::JsonFields::parse(read(receiptName(reportId))));
        return receipt.reportId == reportId && receipt.acceptedAt >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<RemoteDiagnosticIncident> RemoteDiagnosticOutbox::pending(int limit) {
    if (limit < 1 || limit > batchLimit) throw Failure(Case::invalid, "the pending limit is outside 1...100");
    const std::vector<std::string> listed = names();
    heldRecords_ = 0;
    std::vector<RemoteDiagnosticIncident> candidates;
    for (const auto& name : listed) {
        if (!startsWith(name, "report-") || !endsWith(name, ".json")) continue;
        auto report = readReport(name);
        if (!report) {
            ++heldRecords_;
        } else if (!std::binary_search(listed.begin(), listed.end(), receiptName(report->reportId))) {
            candidates.push_back(std::move(*report));
        } else if (!soundReceipt(report->reportId)) {
            ++heldRecords_;
        }
    }
    // Listed by name already, so a stable sort keeps the name order within ties.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& left, const auto& right) {
        return std::pair{snapshot(left), left.at} < std::pair{snapshot(right), right.at};
    });
    if (candidates.size() > static_cast<size_t>(limit)) candidates.resize(static_cast<size_t>(limit));
    return candidates;
}

void RemoteDiagnosticOutbox::accept(const RemoteDiagnosticIncident& incident, int64_t at) const {
    if (!incident.valid() || at < 0) throw Failure(Case::invalid, "the report or the acceptance time is not valid");
    if (read(reportName(incident.reportId)) != encoded(incident.body()))
        throw Failure(Case::invalid, "the stored report differs from the one accepted");
    write(encoded(Receipt{incident.reportId, at}.json()), receiptName(incident.reportId));
}

}  // namespace vantoro
