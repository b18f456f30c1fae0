#include "native/App/diagnostics/DiagnosticFailureFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <regex>
#include <set>
#include <system_error>

#include "native/App/diagnostics/CapturePipelineEvidence.h"
#include "native/App/diagnostics/CleanupObservationDiagnostic.h"
#include "platform/encoding/JsonFields.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/StagingFolder.h"
#include "platform/types/GenericErrorDescription.h"

namespace vantoro::DiagnosticFailureFile {
namespace {

using Json = nlohmann::json;
using platform::FileDescriptor;

constexpr double kStartLimit = 1'000'000;
constexpr double kIdentityLimit = 4'294'967'295.0;
constexpr double kValueLimit = 18'446'744'073'709'551'616.0;

const std::set<std::string> kBaseNames{"stage", "kind",  "code",   "generation", "inputEpoch",  "physical", "surface",
                                       "mode",  "width", "height", "pixelWidth", "pixelHeight", "mirror",   "restorePhase"};
const std::set<std::string> kStartNames{"sckDisplayCount",
                                        "sourcePID",
                                        "sourceWindow",
                                        "sourceBirth",
                                        "sourceSpace",
                                        "targetPresent",
                                        "sckWidth",
                                        "sckHeight",
                                        "layoutRequired",
                                        "layoutObserved",
                                        "layoutCompatible",
                                        "layoutContained",
                                        "layoutPID",
                                        "layoutBirth",
                                        "layoutWindow",
                                        "layoutCGWidth",
                                        "layoutAXWidth",
                                        "outsideWindow",
                                        "outsideCGX",
                                        "outsideCGY",
                                        "outsideCGWidth",
                                        "outsideCGHeight",
                                        "outsideAXX",
                                        "outsideAXY",
                                        "outsideAXWidth",
                                        "outsideAXHeight",
                                        "minimumWidth",
                                        "minimumHeight",
                                        "currentCGWidth",
                                        "currentCGHeight",
                                        "requestedWidth",
                                        "requestedHeight",
                                        "requestedScale",
                                        "encodedWidth",
                                        "encodedHeight",
                                        "fullFrameX",
                                        "fullFrameY",
                                        "fullFrameWidth",
                                        "fullFrameHeight",
                                        "fullViewportX",
                                        "fullViewportY",
                                        "fullViewportWidth",
                                        "fullViewportHeight",
                                        "origin",
                                        "baselinePhase",
                                        "baselineWindowCount",
                                        "baselineAccepted",
                                        "baselineRetained",
                                        "baselineFailedWindow",
                                        "baselineReason",
                                        "preservePhase"};
const std::set<std::string> kIdentityNames{"sourcePID",    "sourceWindow",  "layoutPID",
                                           "layoutWindow", "outsideWindow", "baselineFailedWindow"};
const std::set<std::string> kLargeValueNames{"sourceBirth", "layoutBirth", "sourceSpace"};
const std::set<std::string> kCapCutNames{"capcutMain",     "capcutMainSpace",      "capcutMembershipCount",
                                         "capcutSpace",    "capcutManagedDisplay", "capcutManagedCurrent",
                                         "capcutOrdinary", "capcutAXFullscreen",   "capcutUncertain",
                                         "capcutEntered",  "capcutPendingDesired", "capcutDispatchSucceeded"};

[[noreturn]] void refuse(Failure::Case failure) { throw Failure(failure); }

void require(bool condition, Failure::Case failure) {
    if (!condition) refuse(failure);
}

bool knownName(const std::string& name) {
    return kBaseNames.contains(name) || kStartNames.contains(name) || CapturePipelineEvidence::fields().contains(name) ||
           kCapCutNames.contains(name) || CleanupObservationDiagnostic::fields().contains(name);
}

// A number (not a boolean), finite, whole when asked, within [lowest, highest].
bool numberWithin(const Json& value, double lowest, double highest, bool whole) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && (!whole || number == std::trunc(number)) && number >= lowest && number <= highest;
}

// The rule a value of `name` must meet beyond the one every value meets.
bool namedRule(const std::string& name, const Json& value) {
    if (kIdentityNames.contains(name)) return numberWithin(value, 0, kIdentityLimit, false);
    if (kStartNames.contains(name) && !kLargeValueNames.contains(name) && !numberWithin(value, -kStartLimit, kStartLimit, false))
        return false;
    if (CapturePipelineEvidence::fields().contains(name))
        return numberWithin(value, 0, static_cast<double>(CapturePipelineEvidence::countLimit), true);
    if (name == "preservePhase") return numberWithin(value, 1, 20, true);
    if (name == "origin") return numberWithin(value, 0, 2, true);
    if (name == "capcutDispatchSucceeded") return numberWithin(value, -1, 1, true);
    return true;
}

// Every value: a number (a boolean counts here), finite, of magnitude at most 2^64.
bool anyValueRule(const Json& value) {
    if (value.is_boolean()) return true;
    return value.is_number() && std::isfinite(value.get<double>()) && std::fabs(value.get<double>()) <= kValueLimit;
}

void requireSection(const Json& section) {
    require(section.is_object(), Failure::Case::bound);
    for (const auto& name : kBaseNames) require(section.contains(name), Failure::Case::bound);
    for (const auto& [name, value] : section.items()) require(knownName(name), Failure::Case::bound);
    for (const auto& [name, value] : section.items()) require(namedRule(name, value), Failure::Case::bound);
    require(CleanupObservationDiagnostic::validFields(section), Failure::Case::bound);
    for (const auto& [name, value] : section.items()) require(anyValueRule(value), Failure::Case::bound);
}

bool formatOne(const Json& format) { return format.is_number_integer() && format.get<int64_t>() == 1; }

bool privateDirectory(const struct stat& status) {
    return status.st_uid == geteuid() && S_ISDIR(status.st_mode) && (status.st_mode & 077) == 0;
}

bool sameNode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

FileDescriptor openDirectoryAt(int parent, const char* name) {
    return FileDescriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// An opened directory that is private to this user and still the one named
// by `path` (a link-status read of the same device and inode).
FileDescriptor openPrivateDirectory(const std::filesystem::path& path) {
    FileDescriptor directory = openDirectoryAt(AT_FDCWD, path.c_str());
    require(directory.isOpen(), Failure::Case::unsafe);
    struct stat opened {};
    struct stat named {};
    require(fstat(directory.get(), &opened) == 0 && privateDirectory(opened), Failure::Case::unsafe);
    require(lstat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode) && sameNode(opened, named), Failure::Case::unsafe);
    return directory;
}

size_t entryCount(const FileDescriptor& directory) {
    const int listing = dup(directory.get());
    if (listing < 0) throw std::system_error(errno, std::generic_category(), "listing");
    DIR* stream = fdopendir(listing);
    if (!stream) {
        const int error = errno;
        ::close(listing);
        throw std::system_error(error, std::generic_category(), "listing");
    }
    size_t count = 0;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    const int error = errno;
    closedir(stream);
    if (error != 0) throw std::system_error(error, std::generic_category(), "listing");
    return count;
}

// The staging folder of the files' publish: Application Support's, beside
// the root, so a staged file is on the root's file system.
std::filesystem::path stagingFolderOf(const std::filesystem::path& directory) {
    return directory.parent_path().parent_path() / platform::DurableFile::kStagingName;
}

platform::StagingFolder openStagingFolder(const std::filesystem::path& directory) {
    try {
        return platform::StagingFolder::open(stagingFolderOf(directory));
    } catch (const platform::DurableFileError&) {
        refuse(Failure::Case::unsafe);
    }
}

// A name taken before the write is refused before anything is staged; the
// move that never replaces refuses one taken meanwhile.
void requireFreeName(const FileDescriptor& directory, const std::string& name) {
    struct stat status {};
    require(fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT, Failure::Case::unsafe);
}

// Staged, written, synced and moved in whole, so a kill leaves the name
// absent or complete, never empty or cut. A name that could not be made or
// taken is unsafe; a failed write or sync is a durability failure.
void publishOnce(const FileDescriptor& directory, const std::filesystem::path& path, const std::string& name,
                 std::string_view bytes) {
    const platform::StagingFolder staging = openStagingFolder(path);
    try {
        platform::DurableFile::publish(staging, directory, name, bytes, platform::DurableFile::Publish::once);
    } catch (const platform::DurableFileError& error) {
        using Step = platform::DurableFileError::Step;
        refuse(error.step() == Step::create || error.step() == Step::rename ? Failure::Case::unsafe : Failure::Case::durability);
    }
}

// The published file is this user's private regular file with one link.
void requirePrivateFile(const FileDescriptor& directory, const std::string& name) {
    struct stat status {};
    require(fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_uid == geteuid() &&
                S_ISREG(status.st_mode) && status.st_nlink == 1 && (status.st_mode & 07777) == 0600,
            Failure::Case::unsafe);
}

}  // namespace

Failure::Failure(Case value)
    : value_(value),
      description_(platform::genericErrorDescription("DiagnosticFailureFile.Failure", static_cast<int64_t>(value))) {}

void numeric(std::string_view bytes) {
    require(bytes.size() <= byteLimit, Failure::Case::bound);
    const Json record = platform::JsonFields::parse(bytes);
    require(record.is_object(), Failure::Case::bound);
    for (const auto& [name, value] : record.items())
        require(name == "format" || name == "primary" || name == "cleanup", Failure::Case::bound);
    require(record.contains("format") && formatOne(record.at("format")), Failure::Case::bound);
    for (const char* section : {"primary", "cleanup"})
        if (record.contains(section)) requireSection(record.at(section));
}

std::filesystem::path generationDirectory(const std::filesystem::path& root, const platform::Uuid& run, int64_t generation) {
    require(generation >= 0, Failure::Case::bound);
    const std::string name = "run-" + run.string() + "-generation-" + std::to_string(generation);
    const FileDescriptor parent = openPrivateDirectory(root);
    require(mkdirat(parent.get(), name.c_str(), 0700) == 0 || errno == EEXIST, Failure::Case::unsafe);
    const FileDescriptor child = openDirectoryAt(parent.get(), name.c_str());
    require(child.isOpen(), Failure::Case::unsafe);
    struct stat opened {};
    struct stat named {};
    require(fstat(child.get(), &opened) == 0 && privateDirectory(opened), Failure::Case::unsafe);
    require(fstatat(parent.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameNode(opened, named),
            Failure::Case::unsafe);
    require(fsync(parent.get()) == 0, Failure::Case::unsafe);
    return root / name;
}

void publish(std::string_view bytes, const std::filesystem::path& directory, const std::string& name) {
    numeric(bytes);
    static const std::regex pattern("^failure-[0-9]+-[0-9]+-(primary|cleanup)\\.json$");
    require(std::regex_match(name, pattern), Failure::Case::unsafe);
    const FileDescriptor folder = openPrivateDirectory(directory);
    require(entryCount(folder) <= entryLimit, Failure::Case::bound);
    requireFreeName(folder, name);
    publishOnce(folder, directory, name, bytes);
    requirePrivateFile(folder, name);
    struct stat opened {};
    struct stat named {};
    require(fstat(folder.get(), &opened) == 0 && stat(directory.c_str(), &named) == 0 && S_ISDIR(named.st_mode) &&
                sameNode(opened, named),
            Failure::Case::unsafe);
}

}  // namespace vantoro::DiagnosticFailureFile
