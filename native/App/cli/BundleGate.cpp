#include "native/App/cli/BundleGate.h"

#include "platform/files/BundleInfo.h"

namespace vantoro::cli::BundleGate {

bool shortVersionIs(const std::string& version) {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() && bundle->shortVersion == version;
}

bool journalReaderIs(int64_t reader) {
    const auto bundle = platform::BundleInfo::main();
    return bundle && bundle->journalReaderVersion == reader;
}

}  // namespace vantoro::cli::BundleGate
