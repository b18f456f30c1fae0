// The audio guard's readiness line, as its standard output delivers it in
// chunks (cut at the input's NUL bytes), and the line's decoder on its own.
#include <gtest/gtest.h>

#include "native/App/audio/AudioGuardReadiness.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace vantoro::fuzz {

void guardReadiness(const uint8_t* data, size_t size) {
    const auto input = textOf(data, size);
    AudioGuardReadiness readiness;
    for (const auto chunk : partsOf(input)) {
        if (readiness.receive(std::vector<uint8_t>(chunk.begin(), chunk.end()))) break;
    }
    readiness.receive({});
    readiness.result();
    AudioGuardReadiness::decode(std::string(input));
}

TEST(GuardReadinessFuzz, ReplaysItsCorpus) { replayCorpus("guardReadiness", guardReadiness); }

}  // namespace vantoro::fuzz
