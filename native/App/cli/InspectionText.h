#pragma once

#include <string>
#include <string_view>

namespace vantoro::cli::InspectionText {

// An inspection's bytes as text: UTF-8, each ill-formed sequence replaced by
// U+FFFD, so a damaged record still prints as something a terminal shows.
std::string decoded(std::string_view bytes);

// Writes the decoded bytes and one line feed to standard output, in one
// piece and whole (a NUL byte included).
void print(std::string_view bytes);

}  // namespace vantoro::cli::InspectionText
