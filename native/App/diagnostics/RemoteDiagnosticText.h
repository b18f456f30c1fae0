#pragma once

#include <string>

namespace vantoro {

// The two text rules every remote diagnostic record shares: reports and
// the run lifecycle markers alike.
namespace RemoteDiagnosticText {

// The upper-case canonical text of a UUID: it parses, and printing the
// parsed UUID gives the same text back.
bool canonicalIdentifier(const std::string& text);
// Three groups of one to four decimal digits joined by dots.
bool validVersion(const std::string& version);

}  // namespace RemoteDiagnosticText
}  // namespace vantoro
