#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRecoveryIdentity.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/BundleInfo.h"
#include "platform/process/HostIdentity.h"
#include "platform/process/ProcessTable.h"
#include "platform/machine/FaultRule.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/SimScenario.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

class OwnedDisplayHostTest : public VantoroTest {
protected:
    void addFault(const std::string& operation, sim::FaultEffect effect, nlohmann::json value = nullptr) const {
        simulatedMac().transact([&](sim::SimState& state) { state.addFault({operation, 0, 1, effect, std::move(value)}); });
    }

    // A bundle of its own whose manifest `place` puts in place, and the main bundle from now on.
    std::filesystem::path bundleWith(const std::function<void(const std::filesystem::path&)>& place) {
        const auto real = *platform::BundleInfo::main();
        const auto bundle = home() / ("Bundle" + std::to_string(bundles_++) + ".app");
        std::filesystem::create_directories(bundle / "Contents" / "Resources");
        std::filesystem::copy_file(real.contents() / "Info.plist", bundle / "Contents" / "Info.plist");
        place(bundle / "Contents" / "Resources" / "release-source.json");
        setEnvironment("VANTORO_MAIN_BUNDLE", bundle.string());
        return bundle;
    }

private:
    int bundles_ = 0;
};

TEST_F(OwnedDisplayHostTest, TheHostIsTheBuildAndTheBundledManifest) {
    const auto manifest = readAll(platform::BundleInfo::main()->resource("release-source.json"));
    const auto host = NativeQualifiedStickyProvider::currentHost();
    EXPECT_EQ(host.osBuild, "24F74");
    EXPECT_EQ(host.nativeSourceSHA256, platform::Sha256::hex(manifest));

    const std::string longest(127, '7');
    addFault("osBuild", sim::FaultEffect::returnValue, longest);
    EXPECT_EQ(NativeQualifiedStickyProvider::currentHost().osBuild, longest);
    for (const nlohmann::json& build : {nlohmann::json(std::string(128, '7')), nlohmann::json(""), nlohmann::json(7)}) {
        addFault("osBuild", sim::FaultEffect::returnValue, build);
        EXPECT_EQ(journalErrorOf([] { NativeQualifiedStickyProvider::currentHost(); }), Case::unqualified) << build;
    }
    addFault("osBuild", sim::FaultEffect::fail);
    EXPECT_EQ(journalErrorOf([] { NativeQualifiedStickyProvider::currentHost(); }), Case::unqualified);
}

TEST_F(OwnedDisplayHostTest, TheManifestMustBeARegularFileWithinItsSize) {
    bundleWith([](const auto& file) { writeFile(file, std::string(NativeQualifiedStickyProvider::kManifestLimit, 'x'), 0644); });
    EXPECT_EQ(NativeQualifiedStickyProvider::currentHost().nativeSourceSHA256,
              platform::Sha256::hex(std::string(NativeQualifiedStickyProvider::kManifestLimit, 'x')));

    const std::pair<const char*, std::function<void(const std::filesystem::path&)>> refused[] = {
        {"empty", [](const auto& file) { writeFile(file, "", 0644); }},
        {"one byte too large", [](const auto& file) { writeFile(file, std::string(NativeQualifiedStickyProvider::kManifestLimit + 1, 'x'), 0644); }},
        {"a directory", [](const auto& file) { std::filesystem::create_directory(file); }},
        {"a link to a good manifest", [this](const auto& file) {
             writeFile(home() / "elsewhere.json", "{}", 0644);
             std::filesystem::create_symlink(home() / "elsewhere.json", file);
         }},
    };
    for (const auto& [what, place] : refused) {
        bundleWith(place);
        EXPECT_EQ(journalErrorOf([] { NativeQualifiedStickyProvider::currentHost(); }), Case::unqualified) << what;
    }
    // A manifest that cannot be read at all is the file system's error, passed on.
    bundleWith([](const auto&) {});
    EXPECT_THROW(NativeQualifiedStickyProvider::currentHost(), std::system_error);
    // Without a main bundle there is no source to qualify.
    setEnvironment("VANTORO_MAIN_BUNDLE", (home() / "Missing.app").string());
    EXPECT_EQ(journalErrorOf([] { NativeQualifiedStickyProvider::currentHost(); }), Case::unqualified);
}

TEST_F(OwnedDisplayHostTest, TheRecoveryIdentityNamesThisHostAndThePhysicalDisplay) {
    const auto identity = NativeOwnedDisplayRecoveryIdentity::capture(1);
    EXPECT_EQ(identity.minimumReader, 108);
    EXPECT_EQ(identity.hostUUID, platform::HostIdentity::hostUUID());
    EXPECT_EQ(identity.physicalUUID, simulatedMac().read().display(1)->uuid);
    EXPECT_TRUE(identity.valid());

    EXPECT_EQ(journalErrorOf([] { NativeOwnedDisplayRecoveryIdentity::capture(0); }), Case::unqualified);
    EXPECT_EQ(journalErrorOf([] { NativeOwnedDisplayRecoveryIdentity::capture(99); }), Case::unqualified);
    addFault("displayUUID", sim::FaultEffect::returnValue, "not a UUID");
    EXPECT_EQ(journalErrorOf([] { NativeOwnedDisplayRecoveryIdentity::capture(1); }), Case::unqualified);
}

TEST_F(OwnedDisplayHostTest, OwnerAbsenceIsProvenOnlyForAGoneOwner) {
    const auto [pid, birth] = simulatedMac().transact([](sim::SimState& state) {
        const int32_t app = SimScenario::addApp(state, "Owner");
        return std::pair(app, state.app(app)->birth);
    });
    const auto live = NativeOwnedDisplayOwnerAbsence::read(pid, birth);
    EXPECT_EQ(live.firstBytes, platform::kProcessEntryBytes);
    EXPECT_EQ(live.secondBytes, platform::kProcessEntryBytes);
    EXPECT_EQ(journalErrorOf([&, pid = pid, birth = birth] { NativeOwnedDisplayOwnerAbsence::validate(live, pid, birth); }),
              Case::invalidProof);

    simulatedMac().transact([pid = pid](sim::SimState& state) { state.endProcess(pid); });
    const auto gone = NativeOwnedDisplayOwnerAbsence::read(pid, birth);
    EXPECT_EQ(gone.firstBytes, 0);
    EXPECT_EQ(gone.secondBytes, 0);
    EXPECT_EQ(gone.controlPID, ::getpid());
    EXPECT_EQ(gone.controlEntryPID, ::getpid());
    EXPECT_EQ(gone.controlBytes, platform::kProcessEntryBytes);
    EXPECT_EQ(gone.controlBirth, platform::ProcessTable::current().birth(::getpid()));
    EXPECT_EQ(gone.uid, ::getuid());
    EXPECT_NO_THROW(NativeOwnedDisplayOwnerAbsence::validate(gone, pid, birth));
    // The proof is for that owner only.
    EXPECT_EQ(journalErrorOf([&, pid = pid, birth = birth] { NativeOwnedDisplayOwnerAbsence::validate(gone, pid, birth + 1); }),
              Case::invalidProof);
}

}  // namespace
