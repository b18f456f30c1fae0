#pragma once

#include <memory>
#include <type_traits>

namespace vantoro::platform {

// A unique owner of an OpenSSL object that frees it with its own function,
// e.g. OpenSSLOwned<EVP_MD_CTX, EVP_MD_CTX_free>.
template <typename T, void (*Free)(T*)>
using OpenSSLOwned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

}  // namespace vantoro::platform
