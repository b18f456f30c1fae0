#include "native/App/diagnostics/RemoteDiagnosticText.h"

#include <regex>

#include "platform/encoding/Uuid.h"

namespace vantoro::RemoteDiagnosticText {

bool canonicalIdentifier(const std::string& text) {
    const auto parsed = platform::Uuid::parse(text);
    return parsed && parsed->string() == text;
}

bool validVersion(const std::string& version) {
    static const std::regex pattern("^[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}$");
    return std::regex_match(version, pattern);
}

}  // namespace vantoro::RemoteDiagnosticText
