#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using testing::stickyEvidence;

class StickyQualificationCacheTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        host_ = NativeQualifiedStickyProvider::currentHost();
        qualification_ = stickyEvidence().qualification;
        qualification_.osBuild = host_.osBuild;
        qualification_.nativeSourceSHA256 = host_.nativeSourceSHA256;
    }

    std::filesystem::path file() const { return StickyQualificationCache::directory() / StickyQualificationCache::kFileName; }

    void store(const std::string& bytes, mode_t mode = 0600) const {
        std::filesystem::create_directories(StickyQualificationCache::directory());
        ::chmod(StickyQualificationCache::directory().c_str(), 0700);
        std::filesystem::remove(file());
        std::ofstream(file(), std::ios::binary) << bytes;
        ::chmod(file().c_str(), mode);
    }

    NativeQualifiedStickyProvider::Host host_;
    StickyHostQualification qualification_;
};

TEST_F(StickyQualificationCacheTest, AWrittenQualificationIsReadBackForTheSameHost) {
    EXPECT_FALSE(StickyQualificationCache::read(host_));
    StickyQualificationCache::write(qualification_);
    EXPECT_EQ(StickyQualificationCache::read(host_), qualification_);
    EXPECT_EQ(testing::fileBytes(file()), platform::JsonWriter::canonical(qualification_.toJson()));
    struct stat status {};
    ASSERT_EQ(::stat(file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A later calibration replaces it.
    qualification_.mask = 0x800;
    qualification_.sticky.tags.first = qualification_.sticky.tags.second = 0x801;
    StickyQualificationCache::write(qualification_);
    EXPECT_EQ(StickyQualificationCache::read(host_), qualification_);
}

TEST_F(StickyQualificationCacheTest, AFileThatIsNotThisHostsConsistentCanonicalQualificationIsNotUsed) {
    using Change = std::function<std::string(StickyHostQualification)>;
    const auto canonical = [](const StickyHostQualification& q) { return platform::JsonWriter::canonical(q.toJson()); };
    const std::vector<std::pair<const char*, Change>> cases = {
        {"another build",
         [&](auto q) {
             q.osBuild = "24A335";
             return canonical(q);
         }},
        {"another source",
         [&](auto q) {
             q.nativeSourceSHA256 = std::string(64, 'a');
             return canonical(q);
         }},
        {"inconsistent",
         [&](auto q) {
             q.mask = 0;
             return canonical(q);
         }},
        {"not canonical", [&](auto q) { return platform::JsonWriter::write(q.toJson()) + "\n"; }},
        {"not JSON", [&](auto) { return std::string("{"); }},
        {"empty", [&](auto) { return std::string(); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        const std::string bytes = change(qualification_);
        store(bytes);
        EXPECT_FALSE(StickyQualificationCache::read(host_));
        EXPECT_EQ(testing::fileBytes(file()), bytes);
    }
}

TEST_F(StickyQualificationCacheTest, AFileTheGuardedReadRefusesIsAnErrorAndStaysAsItIs) {
    const std::string bytes = platform::JsonWriter::canonical(qualification_.toJson());
    store(bytes, 0644);
    try {
        StickyQualificationCache::read(host_);
        FAIL() << "read a file others may write";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.value(), JournalError::Case::unsafeStorage);
    }
    EXPECT_EQ(testing::fileBytes(file()), bytes);

    std::filesystem::remove(file());
    std::ofstream(home() / "elsewhere.json") << bytes;
    std::filesystem::create_symlink(home() / "elsewhere.json", file());
    EXPECT_THROW(StickyQualificationCache::read(host_), JournalError);
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
}

}  // namespace
}  // namespace vantoro
