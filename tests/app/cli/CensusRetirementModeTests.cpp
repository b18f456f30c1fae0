#include <gtest/gtest.h>

#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/retiring/CensusRetirementFixture.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;

constexpr const char* kEmptyHeld = "Empty census review held; preserve all journals. ";
constexpr const char* kCensusReturnHeld = "Census return review held; no effect was replayed. ";
// A refused operand, told apart from the missing manifest's error that follows it.
constexpr const char* kInvalidProof = "The operation could not be completed. (JournalError error 6.)";

ProgramRun program(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    return runProgram(list);
}

void expectPrinted(const ProgramRun& ran, const std::string& line) {
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, line + "\n");
    EXPECT_TRUE(ran.err.empty()) << ran.err;
}

void expectHeldWith(const ProgramRun& ran, const std::string& prefix) {
    EXPECT_EQ(ran.exitCode, 1) << ran.out;
    EXPECT_EQ(ran.err.rfind(prefix, 0), 0u) << ran.err;
    EXPECT_TRUE(ran.out.empty()) << ran.out;
}

// The pins of an inspection, the operator's copy of the census build's
// manifest and this build's source hash, as the twelve arguments of a
// census retirement with `current` and `word` as typed.
std::vector<std::string> retirementArguments(const char* option, const std::string& run, const json& pins, const char* visitKey,
                                             const std::filesystem::path& manifest, const std::string& current,
                                             const char* word) {
    return {option,
            run,
            pins[visitKey],
            pins["intentsSHA256"],
            pins["baselineSHA256"],
            ReceiptFiles::hash(kCensusOriginalManifest),
            manifest.string(),
            NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256,
            current,
            pins["observationSHA256"],
            word};
}

class EmptyCensusRetirementModeTest : public EmptyCensusStepsTest {};

TEST_F(EmptyCensusRetirementModeTest, TheOperatorRetiresAnEmptyCensusFromTheCommandLine) {
    const ProgramRun inspected = program({"--inspect-unarmed-desktop-census", runID()});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    const json pins = json::parse(inspected.out);
    EXPECT_EQ(pins, inspection());

    const auto manifest = home() / "census-manifest.json";
    const std::string current = std::to_string(pins["current"].get<uint64_t>());
    // A refused number or word never opens the manifest, which does not exist yet.
    for (const auto& [number, word] : {std::pair<std::string, const char*>{"0", "retain-unconfirmed-preparation-history"},
                                       {"+", "retain-unconfirmed-preparation-history"},
                                       {"", "retain-unconfirmed-preparation-history"},
                                       {"-42", "retain-unconfirmed-preparation-history"},
                                       {"42x", "retain-unconfirmed-preparation-history"},
                                       {"18446744073709551616", "retain-unconfirmed-preparation-history"},
                                       {current, "retain-unconfirmed-preparation-history "}}) {
        expectHeldWith(program(retirementArguments("--retire-unarmed-desktop-census", runID(), pins, "ledgerSHA256", manifest,
                                                   number, word)),
                       std::string(kEmptyHeld) + kInvalidProof + "\n");
    }
    expectHeldWith(program(retirementArguments("--retire-unarmed-desktop-census", runID(), pins, "ledgerSHA256", manifest,
                                               current, "retain-unconfirmed-preparation-history")),
                   kEmptyHeld);
    EXPECT_FALSE(retired());

    writeFile(manifest, kCensusOriginalManifest);
    expectPrinted(program(retirementArguments("--retire-unarmed-desktop-census", runID(), pins, "ledgerSHA256", manifest,
                                              "+" + current, "retain-unconfirmed-preparation-history")),
                  "Empty census authority relinquished. Mission Control is closed and current state observed now; historical "
                  "preparation and restoration remain unconfirmed. No selection was replayed.");
    EXPECT_TRUE(NativeEmptyCensusRetirement::completed(run));
    EXPECT_FALSE(holds());
}

class CensusReturnRetirementModeTest : public CensusReturnStepsTest {};

TEST_F(CensusReturnRetirementModeTest, TheOperatorRetiresTheUnknownReturnFromTheCommandLine) {
    const std::string id = run.filename().string();
    const ProgramRun inspected = program({"--inspect-census-return-retirement", id});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    const json pins = json::parse(inspected.out);
    EXPECT_EQ(pins, inspection());

    const auto manifest = home() / "census-manifest.json";
    writeFile(manifest, kCensusOriginalManifest);
    const std::string current = std::to_string(pins["current"].get<uint64_t>());
    expectHeldWith(program(retirementArguments("--retire-census-return-observed", id, pins, "visitSHA256", manifest, current,
                                               "retain-historical-unknown")),
                   kCensusReturnHeld);
    EXPECT_FALSE(retired());
    expectPrinted(
        program(retirementArguments("--retire-census-return-observed", id, pins, "visitSHA256", manifest, current,
                                    "retain-historical-unknown-no-return")),
        "Census return authority relinquished from exact observed state. Historical return remains unknown; no selection "
        "or frame action was issued.");
    EXPECT_TRUE(NativeCensusReturnRetirement::completed(run));
    // The receipt is written once and never replaced: a second retirement holds.
    expectHeldWith(program(retirementArguments("--retire-census-return-observed", id, pins, "visitSHA256", manifest, current,
                                               "retain-historical-unknown-no-return")),
                   kCensusReturnHeld);
    EXPECT_TRUE(NativeCensusReturnRetirement::completed(run));
}

class OwnerArrangementRetirementModeTest : public VantoroTest {};

// This build's pinned run exists on no Mac: the dispatch admits only its name,
// and the retirement then finds no such run and holds.
TEST_F(OwnerArrangementRetirementModeTest, OnlyTheBuiltInRunIsAdmittedAndThenHeld) {
    const std::string other = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    EXPECT_EQ(program({"--inspect-owner-arrangement-retirement", other}).exitCode, 2);
    const ProgramRun held = program({"--inspect-owner-arrangement-retirement", NativeOwnerArrangementRetirement::kPinnedRun});
    expectHeldWith(held, "Owner arrangement decision held; preserve all history. ");
    const ProgramRun wrongWord = program({"--retire-owner-arrangement", NativeOwnerArrangementRetirement::kPinnedRun, "a", "b",
                                          "c", (home() / "missing.json").string(), "retain-current-windows"});
    expectHeldWith(wrongWord, "Owner arrangement decision held; preserve all history. ");
}

}  // namespace
}  // namespace vantoro::testing
