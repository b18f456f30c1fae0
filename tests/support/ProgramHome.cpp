#include "tests/support/ProgramHome.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "tests/support/HomeVariables.h"

namespace vantoro::testing {

ProgramHome::ProgramHome() {
    // Named as the cases' homes are, so that a search for test homes left behind finds it too.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-test-program-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make the test program's home");
    path_ = pattern;
    for (const auto& [name, value] : homeVariables(path_)) ::setenv(name.c_str(), value.c_str(), 1);
    // A simulated Mac named outside (a shell set up for `vantoro-sim`) comes
    // before the home; without it, the machine's default is under this
    // home's Application Support, where the check sees what is written.
    ::unsetenv("VANTORO_SIM_STATE");
}

ProgramHome::~ProgramHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ProgramHome::takeLeft() const {
    std::string left;
    std::vector<std::filesystem::path> top;
    std::error_code error;
    // Stepped with an error code: an entry may go while it is listed. A link is named, never followed.
    for (std::filesystem::recursive_directory_iterator entry(path_, error), end; !error && entry != end; entry.increment(error)) {
        if (entry.depth() == 0) top.push_back(entry->path());
        std::error_code unreadable;
        const bool folder = entry->is_directory(unreadable) && !entry->is_symlink(unreadable);
        if (folder && !std::filesystem::is_empty(entry->path(), unreadable)) continue;
        left += (left.empty() ? "" : ", ") + entry->path().lexically_relative(path_).string();
    }
    for (const auto& entry : top) std::filesystem::remove_all(entry, error);
    return left;
}

}  // namespace vantoro::testing
