#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantoro::fuzz {

using Target = void (*)(const uint8_t* data, size_t size);

// Feeds `target` every file of its kept corpus, tests/fuzz/corpus/<name>/,
// in a private home: the test command's replay of what fuzzing found and
// seeded. An input that trips a sanitizer ends the program; one that throws
// fails the case; an empty or missing corpus fails it too.
void replayCorpus(const std::string& name, Target target);

}  // namespace vantoro::fuzz
