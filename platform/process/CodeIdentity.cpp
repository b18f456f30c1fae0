#include "platform/process/CodeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include <openssl/evp.h>

#include "platform/files/FileDescriptor.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::platform::CodeIdentity {
namespace {

struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

// Streams the file through the digest: an executable may be hundreds of megabytes.
std::optional<std::string> digestOf(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    DigestContext digest;
    if (!file || !digest.context || EVP_DigestInit_ex(digest.context, EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<unsigned char> buffer(1 << 20);
    size_t total = 0;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        if (EVP_DigestUpdate(digest.context, buffer.data(), static_cast<size_t>(count)) != 1) return std::nullopt;
        total += static_cast<size_t>(count);
    }
    Sha256::Digest out{};
    unsigned int length = 0;
    if (total == 0 || EVP_DigestFinal_ex(digest.context, out.data(), &length) != 1 || length != out.size()) return std::nullopt;
    return Sha256::toHex(out);
}

}  // namespace

std::optional<std::string> ofProcess(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return digestOf("/proc/" + std::to_string(pid) + "/exe");
}

std::optional<std::string> ofThisProcess() {
    static std::once_flag once;
    static std::optional<std::string> own;
    std::call_once(once, [] { own = digestOf("/proc/self/exe"); });
    return own;
}

}  // namespace vantoro::platform::CodeIdentity
