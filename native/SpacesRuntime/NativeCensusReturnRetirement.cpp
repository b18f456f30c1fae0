#include "native/SpacesRuntime/NativeCensusReturnRetirement.h"

#include "native/SpacesRuntime/ReceiptFiles.h"

namespace vantoro::NativeCensusReturnRetirement {

bool completed(const std::filesystem::path& directory) {
    ReceiptFiles::refuseIfPresent(directory / kReceiptName);
    return false;
}

}  // namespace vantoro::NativeCensusReturnRetirement
