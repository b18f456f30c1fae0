#include "tests/fuzz/support/CorpusReplay.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/support/PrivateHome.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::fuzz {
namespace {

std::vector<std::filesystem::path> corpusFiles(const std::string& name) {
    const auto folder = std::filesystem::path(testing::testSourceDir()) / "fuzz" / "corpus" / name;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void replayCorpus(const std::string& name, Target target) {
    const PrivateHome home;
    const auto files = corpusFiles(name);
    ASSERT_FALSE(files.empty()) << "no corpus for the fuzz target " << name;
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_NO_THROW(target(bytes.data(), bytes.size())) << file.filename();
    }
}

}  // namespace vantoro::fuzz
