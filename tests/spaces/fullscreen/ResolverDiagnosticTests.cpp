#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"

using namespace vantoro;
using Diagnostic = NativeFullscreenResolverDiagnostic;
using Check = Diagnostic::Check;
using Site = Diagnostic::Site;
using Fields = std::map<std::string, int64_t>;

namespace {

class ResolverDiagnosticTest : public ::testing::Test {
protected:
    void SetUp() override { Diagnostic::resetCleanup(); }
    void TearDown() override { Diagnostic::resetCleanup(); }
};

TEST_F(ResolverDiagnosticTest, NothingIsRecordedOutsideAPhase) {
    for (const int64_t phase : {0, 4, -1}) {
        Diagnostic::beginCleanup(phase);
        EXPECT_FALSE(Diagnostic::check(false, Check::axTrusted));
        Diagnostic::unavailable(Site::axWindows);
        EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 0}, {"cleanupAXUnavailableCount", 0}})) << phase;
    }
    Diagnostic::endCleanup();
    Diagnostic::unavailable(Site::axWindows);
    EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 0}, {"cleanupAXUnavailableCount", 0}}));
}

TEST_F(ResolverDiagnosticTest, APhaseKeepsItsLastFailedCheckAndSite) {
    Diagnostic::beginCleanup(2);
    EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 2}, {"cleanupAXUnavailableCount", 0}}));
    EXPECT_FALSE(Diagnostic::check(false, Check::axTrusted));
    EXPECT_FALSE(Diagnostic::check(false, Check::exactAXPresent));
    EXPECT_TRUE(Diagnostic::check(true, Check::bindingPresent)) << "a passing check clears nothing";
    Diagnostic::unavailable(Site::exactAXMissing);
    EXPECT_EQ(Diagnostic::cleanupFields(),
              (Fields{{"cleanupPhase", 2}, {"cleanupAXSite", 3}, {"cleanupAXCheck", 5}, {"cleanupAXUnavailableCount", 1}}));

    // The next phase starts without site or check; the count runs over the whole stop.
    Diagnostic::endCleanup();
    Diagnostic::beginCleanup(3);
    EXPECT_EQ(Diagnostic::optional(std::optional<int>(), Check::bindingPresent), std::nullopt);
    EXPECT_EQ(Diagnostic::cleanupFields(),
              (Fields{{"cleanupPhase", 3}, {"cleanupAXCheck", 31}, {"cleanupAXUnavailableCount", 1}}));
    Diagnostic::beginCleanup(3);
    EXPECT_EQ(Diagnostic::optional(std::optional<int>(5), Check::bindingPresent), 5);
    EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 3}, {"cleanupAXUnavailableCount", 1}}));

    Diagnostic::resetCleanup();
    EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 0}, {"cleanupAXUnavailableCount", 0}}));
}

TEST_F(ResolverDiagnosticTest, TheUnavailableCountStopsAtForty) {
    Diagnostic::beginCleanup(1);
    for (int i = 0; i < 41; ++i) Diagnostic::unavailable(Site::onscreenRows);
    EXPECT_EQ(Diagnostic::cleanupFields().at("cleanupAXUnavailableCount"), 40);
}

TEST_F(ResolverDiagnosticTest, ChecksAreNumberedAndNamedInTheirFixedOrder) {
    EXPECT_EQ(Diagnostic::number(Check::axWindowsRead), 1);
    EXPECT_EQ(Diagnostic::number(Check::axTrusted), 14);
    EXPECT_EQ(Diagnostic::number(Check::bindingPresent), Diagnostic::kCheckCount);
    EXPECT_EQ(Diagnostic::name(Check::expectedForegroundExit), "resolverExpectedForegroundExit");
    EXPECT_EQ(Diagnostic::name(Check::candidateMemberExpected), "resolverCandidateMemberExpected");
    EXPECT_EQ(Diagnostic::name(Diagnostic::Count::onscreen), "resolverOnscreenCount");
    for (const int64_t unused : {0, 7, 8, 9, 14}) EXPECT_FALSE(Diagnostic::site(unused)) << unused;
    EXPECT_EQ(Diagnostic::site(13), Site::uniqueBinding);

    const auto names = Diagnostic::fieldNames();
    EXPECT_EQ(names.size(), 37u);
    for (const char* name :
         {"resolverCall", "resolverSite", "resolverReason", "resolverCandidateCount", "resolverBindingPresent"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    EXPECT_EQ(names.count("cleanupPhase"), 0u);
}

TEST_F(ResolverDiagnosticTest, ValidFieldAdmitsEachFieldsOwnRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double value;
        bool valid;
    } cases[] = {
        {"resolverSite", 7, false},
        {"resolverSite", 14, false},
        {"resolverSite", 13, true},
        {"resolverSite", 1, true},
        {"resolverSite", 6, true},
        {"resolverSite", 10, true},
        {"resolverAXTrusted", -1, true},
        {"resolverAXTrusted", 0, true},
        {"resolverAXTrusted", 1, true},
        {"resolverAXTrusted", 2, false},
        {"resolverOnscreenCount", 8192, true},
        {"resolverAXWindowCount", 513, false},
        {"resolverAXWindowCount", 512, true},
        {"resolverCandidateCount", -1, true},
        {"resolverCall", 1.5, false},
        {"resolverCall", 8193, false},
        {"resolverCall", 2, true},
        {"resolverCall", 0, false},
        {"resolverReason", 1, true},
        {"resolverReason", 2, false},
        {"cleanupPhase", 1, false},
        {"resolverCall", NAN, false},
        {"resolverCall", inf, false},
        {"resolverAXTrusted", -2, false},
        {"resolverOnscreenCount", 8193, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Diagnostic::validField(c.name, c.value), c.valid) << c.name << " " << c.value;
}

TEST_F(ResolverDiagnosticTest, ThePerCallRecordStaysInert) {
    Diagnostic::beginCleanup(1);
    Diagnostic::begin(1);
    Diagnostic::count(600, Diagnostic::Count::axWindows);
    Diagnostic::succeeded();
    Diagnostic::end();
    Diagnostic::reset();
    EXPECT_FALSE(Diagnostic::failureFields());
    EXPECT_EQ(Diagnostic::cleanupFields(), (Fields{{"cleanupPhase", 1}, {"cleanupAXUnavailableCount", 0}}));
}

}  // namespace
