#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/shell/MainWindowTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// Keeps every panel it is asked to open; the test answers them.
class ScriptedSavePanel final : public shell::SavePanelPresenter {
public:
    void beginSheet(QWidget* parent, const shell::SavePanelRequest& request, Completion done) override {
        parents.push_back(parent);
        requests.push_back(request);
        pending.push_back(std::move(done));
    }
    void answer(std::optional<std::filesystem::path> destination) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(destination));
    }

    std::vector<QWidget*> parents;
    std::vector<shell::SavePanelRequest> requests;
    std::vector<Completion> pending;
};

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The main window over a real capture controller that is not capturing.
class LocalDiagnosticsSaveTest : public MainWindowTest {
protected:
    void TearDown() override {
        delegate_.reset();
        controller_.reset();
        MainWindowTest::TearDown();
    }
    shell::AppDelegate& launchWithController() {
        controller_ = std::make_shared<CaptureController>();
        shell::ShellServices services{std::make_shared<NoCaptureStop>(), std::make_shared<SilentAudio>(), access_};
        services.diagnostics = std::make_shared<shell::ControllerCaptureDiagnostics>(controller_);
        services.savePanel = panel_;
        delegate_ = std::make_unique<shell::AppDelegate>(application_, services);
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }
    void failCapture() {
        controller_->retainPrimaryFailure(std::make_exception_ptr(MacError::message("No display.")),
                                          CaptureController::FailureOrigin::start);
        delegate_->refreshUI();
    }
    std::string feedback() const { return controls().diagnosticFeedback->text().toStdString(); }
    void toggle() { controls().diagnosticToggle->click(); }

    std::shared_ptr<CaptureController> controller_;
    std::shared_ptr<ScriptedSavePanel> panel_ = std::make_shared<ScriptedSavePanel>();
};

TEST_F(LocalDiagnosticsSaveTest, TheCheckboxStartsOnAndSwitchesLocalAndRemoteTogether) {
    launchWithController();
    EXPECT_TRUE(controls().diagnosticToggle->isChecked()) << "never written: on";
    EXPECT_TRUE(controller_->diagnostics().collecting());
    toggle();
    EXPECT_FALSE(DiagnosticPreference::enabled(platform::UserDefaults::standard()));
    EXPECT_FALSE(controller_->diagnostics().collecting());
    EXPECT_EQ(feedback(), "Automatic diagnostic reporting is off. Existing local records are kept.");
    toggle();
    EXPECT_TRUE(controller_->diagnostics().collecting());
    EXPECT_EQ(feedback(),
              "Numeric failure reports are enabled. Reports contain no images, typed text, clipboard or credentials and "
              "wait locally if delivery is unavailable.");
}

TEST_F(LocalDiagnosticsSaveTest, NothingToSaveKeepsTheButtonOffAndOpensNoPanel) {
    launchWithController();
    EXPECT_FALSE(controls().diagnosticSaveButton->isEnabled()) << "disconnected, nothing kept";
    delegate_->diagnosticSave().save();
    EXPECT_TRUE(panel_->requests.empty());
}

TEST_F(LocalDiagnosticsSaveTest, AFailureIsSavedAsExportedWhenTheButtonWasPressed) {
    launchWithController();
    failCapture();
    ASSERT_TRUE(controls().diagnosticSaveButton->isEnabled());
    const std::string exported = controller_->exportLocalDiagnostics();
    controls().diagnosticSaveButton->click();
    ASSERT_EQ(panel_->requests.size(), 1u);
    EXPECT_EQ(panel_->requests[0],
              (shell::SavePanelRequest{"Vantoro-capture-diagnostics.json", "Save local capture diagnostics",
                                       "Numeric layout metadata only. No images or text. This exported file stays at "
                                       "the destination you select."}));
    EXPECT_EQ(panel_->parents[0], delegate_->window());
    EXPECT_FALSE(controls().diagnosticSaveButton->isEnabled()) << "busy while the panel is open";
    delegate_->diagnosticSave().save();
    EXPECT_EQ(panel_->requests.size(), 1u) << "a second press opens nothing";

    // A cleanup failing meanwhile changes the export, not what was pressed for.
    controller_->retainCleanupDiagnosticForTesting(std::make_exception_ptr(MacError::message("Held.")));
    const auto destination = home() / "chosen" / "Vantoro-capture-diagnostics.json";
    std::filesystem::create_directories(destination.parent_path());
    panel_->answer(destination);
    EXPECT_EQ(feedback(), "Diagnostics saved to your selected destination.");
    EXPECT_EQ(bytesOf(destination), exported);
    const json saved = json::parse(bytesOf(destination));
    EXPECT_TRUE(saved.contains("primaryFailure"));
    EXPECT_FALSE(saved.contains("cleanup"));
    EXPECT_EQ(saved["lifecycle"], 0);
    EXPECT_EQ(std::filesystem::directory_iterator(destination.parent_path())->path(), destination) << "no temporary left";
    EXPECT_TRUE(controls().diagnosticSaveButton->isEnabled()) << "busy cleared";
}

TEST_F(LocalDiagnosticsSaveTest, ACheckboxChangeWhileChoosingVoidsTheSave) {
    launchWithController();
    failCapture();
    delegate_->diagnosticSave().save();
    ASSERT_EQ(panel_->requests.size(), 1u);
    toggle();
    toggle();
    const auto destination = home() / "Vantoro-capture-diagnostics.json";
    panel_->answer(destination);
    EXPECT_EQ(feedback(), "Capture changed while choosing a destination. Nothing was saved; save a fresh record.");
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(LocalDiagnosticsSaveTest, ACancelledPanelOrAnUnwritableDestinationSavesNothing) {
    launchWithController();
    failCapture();
    delegate_->diagnosticSave().save();
    const std::string before = feedback();
    panel_->answer(std::nullopt);
    EXPECT_EQ(feedback(), before) << "a cancelled panel shows no message";
    EXPECT_TRUE(controls().diagnosticSaveButton->isEnabled());

    delegate_->diagnosticSave().save();
    panel_->answer(home() / "missing-folder" / "diagnostics.json");
    EXPECT_EQ(feedback(), "Diagnostics could not be saved. Try another destination.");

    // A link in the destination's place is replaced, never written through.
    const auto target = home() / "elsewhere.json";
    std::ofstream(target) << "kept";
    const auto link = home() / "linked.json";
    std::filesystem::create_symlink(target, link);
    delegate_->diagnosticSave().save();
    panel_->answer(link);
    EXPECT_EQ(bytesOf(target), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace vantoro::testing
