#include "native/SpacesRuntime/NativeDesktopVisitReview.h"

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/SecureStorage.h"
#include "native/SpacesRuntime/Sha256Text.h"
#include "platform/JsonWriter.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

constexpr SecureStorage::ReadPolicy kGuardedRead{kReadLimit, 4096, JournalError::Case::bound, JournalError::Case::bound, false};

}  // namespace

std::string encode(const JsonFields::OrderedJson& value) { return platform::JsonWriter::canonical(value); }

std::string hash(std::string_view bytes) { return Sha256Text::of(bytes); }

std::string read(const std::filesystem::path& file) {
    auto bytes = SecureStorage::read(file, kGuardedRead);
    if (!bytes) throw JournalError(JournalError::Case::unsafeStorage);
    return std::move(*bytes);
}

}  // namespace vantoro::NativeDesktopVisitReview
