#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileDescriptor.h"
#include "platform/mac/SystemVersion.h"

namespace vantoro {
namespace {

[[noreturn]] void unqualified() { throw JournalError(JournalError::Case::unqualified); }

std::string currentBuild() {
    const auto build = platform::SystemVersion::osBuild();
    if (!build || build->empty() || build->size() > NativeQualifiedStickyProvider::kBuildLimit ||
        build->find('\0') != std::string::npos) {
        unqualified();
    }
    return *build;
}

[[noreturn]] void readError(int error = errno) { throw std::system_error(error, std::generic_category(), "release-source.json"); }

// The manifest opened without following a link or blocking: a link or
// anything but a regular file is unqualified, a missing file a read error.
platform::DurableFile::OpenedFile openManifest(const std::filesystem::path& path) {
    std::optional<platform::DurableFile::OpenedFile> file;
    try {
        file = platform::DurableFile::openRegular(path);
    } catch (const platform::DurableFileError& error) {
        if (error.step() == platform::DurableFileError::Step::fileType || error.code().value() == ELOOP) unqualified();
        readError(error.code().value());
    }
    if (!file) readError(ENOENT);
    return std::move(*file);
}

// The manifest's bytes. The checks are made on the opened file, so a file
// swapped for a link or a larger file after the check is never read.
std::string readManifest() {
    const auto bundle = platform::BundleInfo::main();
    if (!bundle) unqualified();
    const auto opened = openManifest(bundle->resource("release-source.json"));
    const platform::FileDescriptor& file = opened.descriptor;
    const auto size = static_cast<size_t>(opened.status.st_size);
    if (size < 1 || size > NativeQualifiedStickyProvider::kManifestLimit) unqualified();
    // One byte more than the size, so a file that grew since is noticed.
    std::string bytes(size + 1, '\0');
    size_t length = 0;
    while (length < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + length, bytes.size() - length);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) readError();
        if (count == 0) break;
        length += static_cast<size_t>(count);
    }
    if (length != size) unqualified();
    bytes.resize(length);
    return bytes;
}

}  // namespace

ProspectiveCreateEvidence NativeQualifiedStickyProvider::classify(const Snapshot& before,
                                                                  const std::set<Window>& controlled) const {
    std::vector<Window> windows;
    for (const auto& [window, spaces] : before.membership) windows.push_back(window);
    ProspectiveCreateEvidence evidence;
    evidence.before = before;
    evidence.controlled = controlled;
    evidence.qualification = qualification_;
    if (!windows.empty()) evidence.tags = reader_(windows);
    return evidence;
}

NativeQualifiedStickyProvider::Host NativeQualifiedStickyProvider::currentHost() {
    Host host;
    host.osBuild = currentBuild();
    host.nativeSourceSHA256 = platform::Sha256::hex(readManifest());
    return host;
}

}  // namespace vantoro
