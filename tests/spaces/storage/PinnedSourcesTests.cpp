#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "platform/files/BundleInfo.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;

namespace {

class PinnedSourcesTest : public vantoro::testing::VantoroTest {};

// The reviews and retirements require these paths in a reviewer's manifest:
// the manifest this build ships must list every one, or every receipt it
// writes would be refused by its own readers.
TEST_F(PinnedSourcesTest, TheBuiltManifestListsEveryPinnedSource) {
    const auto bundle = platform::BundleInfo::main();
    ASSERT_TRUE(bundle);
    std::ifstream in(bundle->resource("release-source.json"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto manifest = SourceManifest::validate(bytes, {});
    for (const auto source : SourceManifest::kPinnedSources) {
        EXPECT_TRUE(manifest.at("files").contains(std::string(source) + SourceManifest::kSourceExtension)) << source;
    }
}

}  // namespace
