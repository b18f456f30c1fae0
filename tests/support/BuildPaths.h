#pragma once

#include <string>

namespace vantoro::testing {

// Where this build put what the tests start. Only BuildPaths.cpp is compiled
// with the build's absolute paths, so every other test file compiles to the
// same bytes in any clone and the compiler cache serves it across clones.
std::string testBinaryDir();
std::string testBundle();
// The tests' source folder, where their fixture files are.
std::string testSourceDir();

}  // namespace vantoro::testing
