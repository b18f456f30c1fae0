// The diagnostics outbox: the report and receipt decoders on the input's
// first two parts, then a private outbox holding them as one report and its
// receipt, and the third part as a second report, scanned for what is pending
// as the drain does (each unsound record counted as held).
#include <gtest/gtest.h>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonReader.h"
#include "tests/fuzz/support/CorpusReplay.h"
#include "tests/fuzz/support/FuzzInput.h"
#include "tests/fuzz/support/PrivateFolder.h"
#include "tests/fuzz/support/Refusals.h"

namespace vantoro::fuzz {
namespace {

constexpr const char* kFirst = "3A5C7E90-1B2D-4F46-8A8B-9C0D1E2F3A4B";
constexpr const char* kSecond = "4B6D8FA1-2C3E-4A57-9B9C-0D1E2F3A4B5C";

// The outbox's own refusal, a record that does not decode, and the JSON parser's two.
template <typename Read>
void outboxRefusals(Read read) {
    refusalsAllowed<RemoteDiagnosticOutbox::Failure, platform::DecodingError, JsonParseError, JsonRangeError>(read);
}

void decodeAlone(std::string_view report, std::string_view receipt) {
    outboxRefusals([&] { RemoteDiagnosticIncident::decode(platform::JsonReader::parse(report)); });
    outboxRefusals([&] { RemoteDiagnosticOutbox::Receipt::decode(platform::JsonReader::parse(receipt)); });
}

}  // namespace

void outboxReports(const uint8_t* data, size_t size) {
    const auto parts = partsOf(textOf(data, size));
    decodeAlone(partAt(parts, 0), partAt(parts, 1));
    const PrivateFolder folder;
    const auto directory = folder.path() / "outbox";
    outboxRefusals([&] {
        RemoteDiagnosticOutbox outbox(directory);
        writePrivateUnlessEmpty(directory / RemoteDiagnosticOutbox::reportName(kFirst), partAt(parts, 0));
        writePrivateUnlessEmpty(directory / RemoteDiagnosticOutbox::receiptName(kFirst), partAt(parts, 1));
        writePrivateUnlessEmpty(directory / RemoteDiagnosticOutbox::reportName(kSecond), partAt(parts, 2));
        for (const auto& incident : outbox.pending(RemoteDiagnosticOutbox::batchLimit)) outbox.holdsOtherReport(incident);
        outbox.heldRecords();
    });
}

TEST(OutboxReportsFuzz, ReplaysItsCorpus) { replayCorpus("outboxReports", outboxReports); }

}  // namespace vantoro::fuzz
