#include "native/SpacesRuntime/storage/SourceManifest.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::SourceManifest {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

}  // namespace

platform::JsonFields::Json validate(std::string_view bytes, std::initializer_list<std::string_view> requiredSources) {
    return validate(bytes, std::span<const std::string_view>(requiredSources.begin(), requiredSources.size()));
}

platform::JsonFields::Json validate(std::string_view bytes, std::span<const std::string_view> requiredSources) {
    require(bytes.size() <= kSizeLimit);
    platform::JsonFields::Json manifest = platform::JsonFields::parse(bytes);
    require(manifest.is_object());
    const auto realm = manifest.find("realm");
    require(realm != manifest.end() && realm->is_string() && realm->get<std::string>() == kRealm);
    const auto files = manifest.find("files");
    require(files != manifest.end() && files->is_object() && !files->empty() && files->size() <= kMaxFiles);
    for (const auto& [path, digest] : files->items())
        require(digest.is_string() && platform::Sha256::isDigest(digest.get<std::string>()));
    for (const auto source : requiredSources) require(files->contains(std::string(source) + kSourceExtension));
    return manifest;
}

bool hasRealmAndStringFiles(const platform::JsonFields::Json& manifest) {
    if (!manifest.is_object()) return false;
    const auto realm = manifest.find("realm");
    if (realm == manifest.end() || !realm->is_string() || realm->get<std::string>() != kRealm) return false;
    const auto files = manifest.find("files");
    if (files == manifest.end() || !files->is_object()) return false;
    return std::all_of(files->begin(), files->end(), [](const platform::JsonFields::Json& value) { return value.is_string(); });
}

std::string version(const platform::JsonFields::Json& manifest) {
    const auto value = manifest.find("version");
    return value != manifest.end() && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace vantoro::SourceManifest
