#include "native/SpacesRuntime/NativeEmptyCensusRetirement.h"

#include "native/SpacesRuntime/ReceiptFiles.h"

namespace vantoro::NativeEmptyCensusRetirement {

bool completed(const std::filesystem::path& directory) {
    ReceiptFiles::refuseIfPresent(directory / kReceiptName);
    return false;
}

}  // namespace vantoro::NativeEmptyCensusRetirement
