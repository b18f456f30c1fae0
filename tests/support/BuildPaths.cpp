#include "tests/support/BuildPaths.h"

namespace vantoro::testing {

std::string testBinaryDir() { return VANTORO_TEST_BINARY_DIR; }

std::string testBundle() { return VANTORO_TEST_BUNDLE; }

std::string testSourceDir() { return VANTORO_TEST_SOURCE_DIR; }

}  // namespace vantoro::testing
