#pragma once

#include <filesystem>
#include <string>

#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::testing {

inline constexpr const char* kBaselineFile = "census-baseline-2A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json";

// A census run as the census leaves it: an empty intent journal, the census
// visit journal, the run's writer lock and one census baseline file.
class CensusRunTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = makeRun();
    }

    // A new census run without its census journal.
    static std::filesystem::path makeRun() {
        const auto run = NativeSpaceStorage::newRun();
        writeFile(run / DurableJournal::kFileName, ledgerOf({}).encode());
        writeFile(run / RunWriterLock::kFileName, "");
        writeFile(run / kBaselineFile, R"({"format":1,"spaces":4})");
        return run;
    }

    const std::filesystem::path& run() const { return run_; }
    platform::Uuid runID() const { return *platform::Uuid::parse(run_.filename().string()); }
    static void writeCensus(const std::filesystem::path& run, const DesktopVisitLedger& ledger) {
        writeJson(run / DesktopVisitJournal::kCensusVisits, ledger.toJson());
    }
    void writeReceipt(const char* name, const platform::JsonFields::OrderedJson& receipt, mode_t mode = 0600) const {
        writeFile(run_ / name, ReceiptFiles::encode(receipt), mode);
    }
    std::string pinOf(const char* name) const { return ReceiptFiles::hash(readAll(run_ / name)); }
    std::map<std::string, std::string> extras() const { return {{kBaselineFile, pinOf(kBaselineFile)}}; }

    // A source manifest of the build that ran the census.
    static std::string originalManifest() {
        return platform::JsonWriter::write(platform::JsonFields::OrderedJson{
            {"realm", "vantoro-mac-v1"}, {"version", "0.1.70"}, {"files", {{"native/App/main.cpp", std::string(64, 'c')}}}});
    }

private:
    std::filesystem::path run_;
};

}  // namespace vantoro::testing
