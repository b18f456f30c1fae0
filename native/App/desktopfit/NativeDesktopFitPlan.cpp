#include "native/App/desktopfit/NativeDesktopFitPlan.h"

#include <algorithm>

#include "platform/encoding/JsonReader.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::NativeDesktopFitCheckpoint {

std::string Plan::encoded() const { return platform::JsonWriter::write(platform::JsonRecord::write(*this)); }

Plan Plan::decoded(std::string_view bytes) { return platform::JsonRecord::read<Plan>(platform::JsonReader::parse(bytes)); }

void sortWindows(std::vector<Window>& windows) {
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window& a, const Window& b) { return a.id != b.id ? a.id < b.id : a.pid < b.pid; });
}

}  // namespace vantoro::NativeDesktopFitCheckpoint
