#include "native/App/shell/session/SessionLifecycle.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "native/App/shell/session/SessionHost.h"

namespace vantoro::shell {
namespace {

// A host with access off and no pairing: nothing the session state does here reaches it.
class QuietHost final : public SessionHost {
public:
    const std::optional<HostConfiguration>& savedPairing() const override { return pairing_; }
    bool accessOn() const override { return false; }
    std::string runningVersion() const override { return "1.0.0"; }
    bool connectionHeldByUpdate(const MacUpdatePolicy&) override { return false; }
    void showUnavailable(const std::string&) override {}
    void startListening(const HostConfiguration&) override {}
    void stopListening() override {}
    void showListening(const std::string&) override {}
    bool updateRequiredBy(const MacUpdatePolicy&) override { return false; }
    bool accessBlocked() const override { return false; }
    bool permissionsGranted() const override { return false; }
    bool ownerStopped() const override { return false; }
    void switchAccess(Access) override {}
    void noteSessionFailed(SessionFailureReason) override {}
    void endRemoteControl() override {}
    void holdOwnerAppAfter(std::optional<ShellTask>) override {}
    void tellOwner(const std::string&) override {}
    // No capture starts here: the start's calls only have to exist.
    bool screenLocked() const override { return false; }
    void recordOwnerSpace() override {}
    PhysicalDisplayRecoveryPolicy& displayRecovery() override { return recovery_; }
    CaptureViewportRequests& viewportRequests() override { return viewport_; }
    const std::string& phase() const override { return phase_; }
    std::string browserLabel() const override { return "Chrome"; }
    void prepareViewer(const nlohmann::json&) override {}
    void showConnecting(const std::string&) override {}
    void setMediaFence(MediaFence) override {}
    void adoptDisplayRequest(nlohmann::json) override {}
    void noteStartFailed() override {}
    void noteStreamStarted(const nlohmann::json&, const SessionStarted&, const SessionDisplayFacts&) override {}
    void showConnected(const std::string&) override {}
    void noteCanvasApplied(const nlohmann::json&, const SessionStarted&, const SessionDisplayFacts&) override {}
    void answerDisplayRequest(const std::string&, LayoutChange) override {}
    void resumeViewer(double) override {}
    void awaitFitRestore(const nlohmann::json&, const PhysicalFitRestore::FallbackReasons&) override {}
    QCoro::Task<void> holdForeground(std::optional<platform::FrontmostApplication>, double, std::function<bool()>) override {
        co_return;
    }

private:
    std::optional<HostConfiguration> pairing_;
    PhysicalDisplayRecoveryPolicy recovery_;
    CaptureViewportRequests viewport_;
    std::string phase_ = "off";
};

// A signed session that replaces another while its source was changing
// starts with no transition of its own: its inputs pass and the viewer is
// not told of a preparation it never began.
TEST(SessionLifecycleTest, AReplacingSessionInheritsNoSourceTransition) {
    QuietHost host;
    const ShellServices services;
    SessionLifecycle session(host, services);
    session.beginSession("first", 100);
    ASSERT_TRUE(session.beginDisplayPreparation());
    ASSERT_TRUE(session.sourceTransitionPending());
    session.beginSession("second", 200);
    EXPECT_EQ(session.activeSession(), "second");
    EXPECT_EQ(session.activeOfferUntil(), 200);
    EXPECT_FALSE(session.sourceTransitionPending());
    EXPECT_TRUE(session.displayPreparationID().empty());
}

}  // namespace
}  // namespace vantoro::shell
