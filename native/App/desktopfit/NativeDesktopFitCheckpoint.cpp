// The checkpoint's evidence directory: its safety check, the one writer and
// the one reader of its files, their digest, and how a failure is described.

#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"

#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/types/GenericErrorDescription.h"

namespace vantoro::NativeDesktopFitCheckpoint {
namespace {

using JournalCase = JournalError::Case;

std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
    path = path.lexically_normal();
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    return path;
}

// Runs a durable-file step, reporting its failure as `failure` with the step's own words.
template <typename Step>
auto asJournalError(JournalCase failure, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const platform::DurableFileError& error) {
        throw JournalError(failure, error.what());
    }
}

}  // namespace

void directory(const std::filesystem::path& directory) {
    const std::string text = directory.string();
    JournalError::require(!text.empty() && text.front() == '/', JournalCase::unsafeStorage);
    // No component may be a symbolic link: the resolved path is the given one.
    std::error_code error;
    const auto resolved = std::filesystem::canonical(directory, error);
    JournalError::require(!error && withoutTrailingSeparator(resolved) == withoutTrailingSeparator(directory),
                          JournalCase::unsafeStorage);
    SecureStorage::requirePrivateDirectory(directory);
}

void write(std::string_view bytes, const std::filesystem::path& file) {
    JournalError::require(bytes.size() <= kFileLimit, JournalCase::bound);
    const auto parent = file.parent_path();
    auto created = asJournalError(JournalCase::unsafeStorage, [&] {
        const auto folder = platform::DurableFile::openDirectory(parent);
        return platform::DurableFile::createExclusive(folder, file.filename().string(), 0600);
    });
    platform::DurableFile::writeAll(created, bytes);
    asJournalError(JournalCase::durability, [&] { platform::DurableFile::syncFile(created); });
    platform::DurableFile::close(created);
    asJournalError(JournalCase::durability, [&] {
        const auto folder = platform::DurableFile::openDirectory(parent);
        platform::DurableFile::syncDirectory(folder);
    });
}

std::string read(const std::filesystem::path& file) {
    const SecureStorage::ReadPolicy policy{kFileLimit, 8192, JournalCase::unsafeStorage, JournalCase::unsafeStorage, false};
    auto bytes = SecureStorage::read(file, policy);
    if (!bytes) throw JournalError(JournalCase::unsafeStorage);
    return std::move(*bytes);
}

std::string sha(std::string_view bytes) { return platform::Sha256::hex(bytes); }

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& failure) {
        return platform::genericErrorDescription("JournalError", static_cast<int64_t>(failure.value()));
    } catch (const Failure& failure) {
        return platform::genericErrorDescription("Failure", static_cast<int64_t>(failure.value()));
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return platform::genericErrorDescription("UnknownError", 0);
    }
}

}  // namespace vantoro::NativeDesktopFitCheckpoint
