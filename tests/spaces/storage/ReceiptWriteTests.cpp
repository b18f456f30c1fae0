#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

// {"a":"x…x"} with `size` bytes in all.
platform::JsonFields::OrderedJson receiptOfSize(size_t size) {
    platform::JsonFields::OrderedJson value;
    value["a"] = std::string(size - 8, 'x');
    return value;
}

// A run directory of the real run root in this test's Application Support.
class ReceiptWriteTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
    }

    const std::filesystem::path& run() const { return run_; }
    std::filesystem::path receipt() const { return run_ / "desktop-fit-failure.json"; }
    std::vector<std::string> entries() const { return sortedNames(run_); }

private:
    static std::vector<std::string> sortedNames(const std::filesystem::path& directory) {
        const auto names = ReceiptFiles::entryNames(directory);
        return {names.begin(), names.end()};
    }

    std::filesystem::path run_;
};

TEST_F(ReceiptWriteTest, AReceiptIsCanonicalPrivateAndWrittenOnce) {
    platform::JsonFields::OrderedJson value;
    value["b"] = 1;
    value["a"] = "x/y";
    ReceiptFiles::write(value, receipt());
    EXPECT_EQ(readAll(receipt()), R"({"a":"x\/y","b":1})");
    struct stat status {};
    ASSERT_EQ(::lstat(receipt().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    platform::JsonFields::OrderedJson other;
    other["a"] = "z";
    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::write(other, receipt()); }), Case::recoveryOnly);
    EXPECT_EQ(readAll(receipt()), R"({"a":"x\/y","b":1})");
    EXPECT_EQ(entries(), std::vector<std::string>{"desktop-fit-failure.json"}) << "nothing staged in the run";
    EXPECT_EQ(RunPaths::runEntries(root()), std::vector<std::filesystem::path>{run()}) << "nothing staged in the run root";
}

TEST_F(ReceiptWriteTest, TheGuardedReadRefusesAReceiptOthersMayRead) {
    platform::JsonFields::OrderedJson value;
    value["a"] = 1;
    ReceiptFiles::write(value, receipt());
    EXPECT_EQ(ReceiptFiles::read(receipt()), R"({"a":1})");
    ASSERT_EQ(::chmod(receipt().c_str(), 0644), 0);
    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::read(receipt()); }), Case::unsafeStorage);

    // An operator's copy of a source manifest is held to the same rule.
    const auto manifest = home() / "release-source.json";
    writeFile(manifest, R"({"realm":"vantoro-mac-v1"})", 0600);
    EXPECT_EQ(ReceiptFiles::readManifest(manifest), R"({"realm":"vantoro-mac-v1"})");
    ASSERT_EQ(::chmod(manifest.c_str(), 0640), 0);
    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::readManifest(manifest); }), Case::unsafeStorage);
}

TEST_F(ReceiptWriteTest, WhatCannotBeWrittenWholeLeavesNoFile) {
    ReceiptFiles::write(receiptOfSize(500'000), receipt());
    EXPECT_EQ(readAll(receipt()).size(), 500'000u);
    std::filesystem::remove(receipt());

    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::write(receiptOfSize(500'001), receipt()); }), Case::bound);
    EXPECT_FALSE(std::filesystem::exists(receipt()));

    std::filesystem::create_symlink(run() / "nowhere", receipt());
    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::write(receiptOfSize(100), receipt()); }), Case::recoveryOnly);
    EXPECT_TRUE(std::filesystem::is_symlink(receipt()));
    EXPECT_FALSE(std::filesystem::exists(run() / "nowhere"));

    EXPECT_EQ(journalErrorOf([&] { ReceiptFiles::write(receiptOfSize(100), run() / "missing" / "receipt.json"); }),
              Case::recoveryOnly);
}

}  // namespace
