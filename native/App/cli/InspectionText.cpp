#include "native/App/cli/InspectionText.h"

#include <cstdio>

#include <QString>

namespace vantoro::cli::InspectionText {

std::string decoded(std::string_view bytes) {
    const QByteArray text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
    return {text.constData(), static_cast<size_t>(text.size())};
}

void print(std::string_view bytes) {
    const std::string line = decoded(bytes) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace vantoro::cli::InspectionText
