#pragma once

#include <exception>
#include <string>

namespace vantoro::cli {

// How a held mode names the error that stopped it: the case name for an
// error without payload ("invalidProof"), the case name with its message in
// parentheses for one that carries one. An error of no known kind gives its
// own text.
std::string errorTextualForm(const std::exception_ptr& error);

}  // namespace vantoro::cli
