#include "native/SpacesRuntime/model/StickyHostQualification.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"

namespace vantoro {

namespace {

bool stable(const OwnedStickyFixtureSample& sample) { return sample.tags.first == sample.tags.second && sample.tags.first != 0; }

}  // namespace

void StickyHostQualification::validate() const {
    const bool hostWellFormed =
        !osBuild.empty() && osBuild.size() <= kBuildLimit && platform::Sha256::isDigest(nativeSourceSHA256);
    const auto& window = sticky.tags.window;
    const bool oneWindow = normalBefore.tags.window == window && normalAfter.tags.window == window;
    const bool joinsAsSampled =
        !normalBefore.publicCanJoinAllSpaces && sticky.publicCanJoinAllSpaces && !normalAfter.publicCanJoinAllSpaces;
    const uint64_t normal = normalBefore.tags.first;
    const bool tagsAgree = normal == normalAfter.tags.first && (normal & mask) == 0 && (sticky.tags.first & mask) == mask;
    const bool consistent = hostWellFormed && mask != 0 && oneWindow && stable(normalBefore) && stable(sticky) &&
                            stable(normalAfter) && joinsAsSampled && tagsAgree;
    if (!consistent) throw JournalError(JournalError::Case::invalidProof);
}

std::string StickyHostQualification::digest() const {
    try {
        return platform::Sha256::hex(platform::JsonWriter::canonical(toJson()));
    } catch (const platform::JsonWriteError&) {
        return "";
    }
}

platform::JsonFields::OrderedJson StickyHostQualification::toJson() const { return platform::JsonRecord::write(*this); }

StickyHostQualification StickyHostQualification::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<StickyHostQualification>(json);
}

}  // namespace vantoro
