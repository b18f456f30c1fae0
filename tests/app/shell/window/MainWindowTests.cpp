#include <gtest/gtest.h>
#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QWindow>

#include "native/App/shell/window/VantoroDesign.h"
#include "platform/sim/SettingsPane.h"
#include "tests/app/shell/MainWindowTest.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::testing {
namespace {

using shell::AppDelegate;
namespace Design = shell::VantoroDesign;
using Design::ButtonStyle;

std::vector<QString> cardTitles(const QWidget& column) {
    std::vector<QString> titles;
    for (auto* child : column.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant title = child->property("title");
        if (title.isValid()) titles.push_back(title.toString());
    }
    return titles;
}

TEST_F(MainWindowTest, TheWindowIsOneScrollingColumnOfCardsInTheirOrder) {
    auto& delegate = launch();
    QWidget* window = delegate.window();
    EXPECT_EQ(window->windowTitle(), "Vantoro");
    EXPECT_EQ(window->size(), QSize(720, 810));
    EXPECT_EQ(window->minimumSize(), QSize(620, 650));
    EXPECT_EQ(window->palette().color(QPalette::Window), Design::background());
    ASSERT_NE(controls().cardStack, nullptr);
    EXPECT_EQ(cardTitles(*controls().cardStack),
              (std::vector<QString>{"Allow access", "Connect your phone", "Connect a new device", "Update available",
                                    "Remote control", "Same-network connection is off", "Approved devices", "Current connection",
                                    "Updates", "Native desktops", "Diagnostics"}));
    auto* version = window->findChild<QLabel*>("version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QString::fromUtf8("BRASKO  ·  0.1.119"));
    EXPECT_FALSE(shown(controls().updateBanner));
    EXPECT_FALSE(shown(controls().setupCard));
    EXPECT_EQ(controls().connectQR->size(), QSize(220, 220));

    // A narrower window keeps every card at the column's width, and the column scrolls from the top.
    const int wideColumn = controls().cardStack->width();
    window->resize(620, 650);
    ASSERT_TRUE(waitUntil([&] { return controls().cardStack->width() < wideColumn; })) << "the layout follows the window";
    auto* scroll = window->findChild<QScrollArea*>("cardScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(controls().permissionCard->width(), controls().cardStack->width() - 48);
}

TEST_F(MainWindowTest, TheBuiltBundlesHeaderShowsItsIconAndButtonsTheirTextsAsGiven) {
    setEnvironment("VANTORO_MAIN_BUNDLE", testBundle());
    auto& delegate = launch();
    auto* icon = delegate.window()->findChild<QLabel*>("appIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull()) << "the bundle's Vantoro.icns is read";
    EXPECT_EQ(icon->pixmap().size(), QSize(45, 45));

    QAccessibleInterface* reopen = QAccessible::queryAccessibleInterface(controls().reopenButton.data());
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->text(QAccessible::Name).toStdString(), "Already turned it on? Quit & Reopen Vantoro");
}

// The owner's click, as the pane's window receives it.
void click(QWindow& window, QPoint at) {
    const QPointF global = window.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
}

TEST_F(MainWindowTest, EachPermissionSwitchedOnInTheSimulatedSettingsIsSeenByTheNextRefresh) {
    auto& delegate = launch();
    delegate.show();
    ASSERT_TRUE(waitUntil([&] { return delegate.window()->windowHandle() && delegate.window()->windowHandle()->isExposed(); }));
    struct Step {
        QPushButton* button;
        sim::SettingsPane::List list;
        const QLabel* line;
        const char* granted;
    };
    for (const Step& step : {Step{controls().screenButton.data(), sim::SettingsPane::List::screenRecording,
                                  controls().screenPermission.get(), "✓  Screen & System Audio Recording · On"},
                             Step{controls().controlButton.data(), sim::SettingsPane::List::accessibility,
                                  controls().controlPermission.get(), "✓  Accessibility (keyboard and mouse) · On"}}) {
        SCOPED_TRACE(step.granted);
        step.button->click();
        sim::SettingsPane* pane = sim::SettingsPane::current();
        ASSERT_NE(pane, nullptr) << "the button opens the simulated Mac's settings";
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->list(), step.list);
        EXPECT_EQ(pane->entry(), "Vantoro");
        EXPECT_FALSE(pane->switchedOn());

        click(*pane, pane->switchArea().center());
        EXPECT_TRUE(pane->switchedOn());
        EXPECT_NE(step.line->text(), QString::fromUtf8(step.granted)) << "not before the refresh";
        clock().advance(std::chrono::seconds(2));
        ASSERT_TRUE(waitUntil([&] { return step.line->text() == QString::fromUtf8(step.granted); }));
        EXPECT_EQ(step.line->text(), QString::fromUtf8(step.granted));
        pane->close();
        EXPECT_TRUE(waitUntil([] { return sim::SettingsPane::current() == nullptr; })) << "a closed pane goes";
    }
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Connect your phone");
}

TEST_F(MainWindowTest, ALockedSavedPairingIsReportedAsUnreadable) {
    savePairing();
    KeyringSession::shared().lockLogin();
    struct Unlock {
        ~Unlock() { KeyringSession::shared().unlockLogin(); }
    } unlock;
    expectUnreadablePairingShown("Reading saved pairing…",
                                 "Vantoro could not read its saved pairing. Quit and reopen Vantoro; your pairing is kept.");
}

TEST_F(MainWindowTest, AnUnpairedMacAsksForAccessThenForThePhone) {
    auto& delegate = launch();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Allow access");
    EXPECT_EQ(delegate.mainWindow().paired().text(), QString::fromUtf8("0 approved browsers · Not paired"));
    EXPECT_EQ(controls().permissionStatus->text(), "Screen recording: Needed    Keyboard & mouse: Needed");
    EXPECT_FALSE(controls().enableButton->isEnabled());
    EXPECT_EQ(controls().enableButton->text(), "Start");
    EXPECT_FALSE(controls().forgetButton->isEnabled());
    EXPECT_FALSE(controls().stopButton->isEnabled());
    EXPECT_TRUE(shown(controls().permissionCard));
    EXPECT_FALSE(shown(controls().remoteCard));
    EXPECT_EQ(controls().screenPermission->text(), QString::fromUtf8("○  Screen & System Audio Recording · Off"));
    EXPECT_EQ(delegate.menuStatus().text(), "Access off");
    EXPECT_EQ(delegate.statusItem()->icon().toolTip(), QString::fromUtf8("Vantoro · Access off"));
    EXPECT_EQ(Design::textColour(delegate.mainWindow().heading()), Design::labelColour());

    // Granted in System Settings while the window is hidden: seen only once the read is a minute old.
    delegate.window()->hide();
    grantPermissions();
    clock().advance(std::chrono::seconds(59));
    delegate.refreshUI();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Allow access");
    clock().advance(std::chrono::seconds(1));
    delegate.refreshUI();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Connect your phone");
    EXPECT_EQ(controls().permissionStatus->text(), "Screen recording: Allowed    Keyboard & mouse: Allowed");
    EXPECT_EQ(controls().screenPermission->text(), QString::fromUtf8("✓  Screen & System Audio Recording · On"));
    EXPECT_EQ(Design::textColour(*controls().screenPermission), Design::systemGreen());
    EXPECT_FALSE(shown(controls().permissionCard));
    EXPECT_TRUE(shown(controls().connectCard));

    // Withdrawn again: a forced read sees it at once.
    grantPermissions(true, false);
    delegate.refreshUI();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Connect your phone");
    EXPECT_EQ(delegate.permissionState(AppDelegate::PermissionRead::fresh).control, false);
    delegate.refreshUI();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Allow access");
}

TEST_F(MainWindowTest, ApprovedRowsAreRebuiltOnlyWhenTheirTextsChange) {
    grantPermissions();
    savePairing([](HostConfiguration& pairing) { pairing.OwnerEmail = ""; });
    auto& delegate = launch();
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Access off");
    EXPECT_EQ(delegate.mainWindow().paired().text(), "");
    EXPECT_TRUE(controls().enableButton->isEnabled());
    EXPECT_TRUE(controls().forgetButton->isEnabled());
    EXPECT_TRUE(shown(controls().remoteCard));
    EXPECT_FALSE(shown(controls().advancedCards.front()));

    const auto rows = controls().approvedRows->findChildren<QPushButton*>();
    ASSERT_EQ(rows.size(), 3);
    std::vector<std::pair<int, QString>> removes;
    for (auto* remove : rows) removes.emplace_back(remove->property("tag").toInt(), remove->accessibleName());
    EXPECT_EQ(removes, (std::vector<std::pair<int, QString>>{{0, "Remove Phone"}, {1, "Remove Tablet"}, {2, "Remove Browser"}}));
    for (auto* remove : rows) EXPECT_EQ(remove->size(), QSize(80, 30));

    delegate.refreshUI();
    EXPECT_EQ(controls().approvedRows->findChildren<QPushButton*>(), rows) << "unchanged rows keep their views";
    delegate.updateMetadata({{"browserName", "Owner's iPhone"}, {"ownerEmail", "owner@example.com"}});
    const auto rebuilt = controls().approvedRows->findChildren<QPushButton*>();
    ASSERT_EQ(rebuilt.size(), 3);
    EXPECT_EQ(rebuilt[0]->accessibleName(), "Remove Owner's iPhone");
    EXPECT_EQ(delegate.mainWindow().paired().text(), "Account: owner@example.com");
    EXPECT_EQ(delegate.browserLabel(), "your approved device");
    EXPECT_EQ(delegate.primaryBrowserLabel(), "Owner's iPhone");

    delegate.toggleAdvanced();
    EXPECT_TRUE(shown(controls().advancedCards.front()));
    EXPECT_EQ(controls().advancedButton->text(), "Hide advanced settings");
}

TEST_F(MainWindowTest, ARequiredUpdateDisablesStart) {
    grantPermissions();
    savePairing();
    auto& delegate = launch();
    MacUpdatePolicy policy;
    policy.minimumVersion = "99.0.0";
    delegate.applyUpdatePolicy(policy);
    EXPECT_EQ(controls().enableButton->text(), "Update required");
    EXPECT_FALSE(controls().enableButton->isEnabled());
    EXPECT_FALSE(delegate.menuAccess().isEnabled());
}

TEST_F(MainWindowTest, DeviceRowsPickTheirSymbolFromTheName) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Owner's IPHONE", "iphone"},   {"android tablet", "iphone"},      {"iPad Pro", "ipad"},
        {"iPad with iPhone", "iphone"}, {"Work laptop", "laptopcomputer"}, {"", "laptopcomputer"}};
    for (const auto& [name, symbol] : cases) {
        std::unique_ptr<QWidget> row(Design::deviceRow(name, "detail", 4, [](QAbstractButton&) {}));
        const auto* icon = row->findChild<QLabel*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("symbol").toString().toStdString(), symbol) << name;
    }
    // However long the texts, the Remove button keeps its size at the trailing edge.
    int removed = -1;
    std::unique_ptr<QWidget> row(Design::deviceRow(QString(300, 'n'), QString(400, 'd'), 7,
                                                   [&](QAbstractButton& sender) { removed = sender.property("tag").toInt(); }));
    row->resize(500, 80);
    row->show();
    auto* remove = row->findChild<QPushButton*>();
    EXPECT_EQ(remove->size(), QSize(80, 30));
    EXPECT_EQ(remove->geometry().right(), row->width() - 10 - 1);
    for (auto* text : row->findChildren<QLabel*>()) {
        EXPECT_LE(text->geometry().right(), remove->geometry().left() - 10);
    }
    remove->click();
    EXPECT_EQ(removed, 7);
}

TEST_F(MainWindowTest, TheRemoveTitleFitsItsButton) {
    std::unique_ptr<QWidget> row(Design::deviceRow("Phone", "detail", 0, [](QAbstractButton&) {}));
    row->resize(500, 60);
    row->show();
    auto* remove = row->findChild<QPushButton*>();
    ASSERT_NE(remove, nullptr);
    ASSERT_EQ(remove->size(), QSize(80, 30));
    // Where the button's style draws its title: inside the side paddings.
    QStyleOptionButton option;
    option.initFrom(remove);
    option.text = remove->text();
    const QRect contents = remove->style()->subElementRect(QStyle::SE_PushButtonContents, &option, remove);
    const QFontMetrics metrics(remove->font());
    EXPECT_LE(metrics.horizontalAdvance(remove->text()), contents.width()) << "the title is cut at both sides";
    EXPECT_LE(metrics.height(), contents.height());
}

// The design's sizes are the Mac's points, one logical pixel each, as the window's and the buttons' sizes are.
TEST_F(MainWindowTest, TextIsDrawnAtTheDesignSizesInPixels) {
    auto& delegate = launch();
    struct Case {
        const char* name;
        const QWidget* view;
        int pixels;
    };
    for (const Case& text :
         {Case{"heading", &delegate.mainWindow().heading(), 28}, Case{"status", &delegate.mainWindow().status(), 13},
          Case{"Mac code", controls().connectCode.get(), 30}, Case{"Start", controls().enableButton.data(), 13},
          Case{"plain button", controls().restoreDesktopsButton.data(), 13},
          Case{"check box", controls().diagnosticToggle.data(), 13}}) {
        ASSERT_NE(text.view, nullptr) << text.name;
        EXPECT_EQ(QFontInfo(text.view->font()).pixelSize(), text.pixels) << text.name;
    }
}

// Tinted apart from its title, a button's symbol is found in the drawing: beside the title, with a small gap. This
// symbol's badge reaches the edge of its square, so the gap is the button's own.
TEST_F(MainWindowTest, AButtonsSymbolStandsBesideItsTitleWithAGap) {
    const std::string symbol = "rectangle.dashed.badge.record";
    std::unique_ptr<QPushButton> button(Design::actionButton(ButtonStyle::standard, "Start", symbol, [] {}));
    Design::setSymbolTint(*button, symbol, Qt::red);
    button->resize(200, 36);
    const QImage drawn = button->grab().toImage();
    int symbolRight = -1;
    int titleLeft = drawn.width();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (pixel.red() > 150 && pixel.green() < 120 && pixel.blue() < 120) symbolRight = std::max(symbolRight, x);
            if (std::max({pixel.red(), pixel.green(), pixel.blue()}) < 120) titleLeft = std::min(titleLeft, x);
        }
    }
    ASSERT_GE(symbolRight, 0) << "no symbol drawn";
    ASSERT_LT(titleLeft, drawn.width()) << "no title drawn";
    const int gap = titleLeft - symbolRight - 1;
    EXPECT_GE(gap, 5) << "the symbol touches its title";
    EXPECT_LE(gap, 12) << "the symbol is apart from its title";
}

TEST_F(MainWindowTest, ShowBraskoBringsBackAMinimizedWindowAsItWas) {
    auto& delegate = launch();
    QWidget* window = delegate.window();
    QAction* showBrasko = nullptr;
    for (auto* item : delegate.statusItem()->menu().actions()) {
        if (item->text() == "Show Brasko") showBrasko = item;
    }
    ASSERT_NE(showBrasko, nullptr);
    for (const Qt::WindowState before : {Qt::WindowNoState, Qt::WindowMaximized}) {
        SCOPED_TRACE(before);
        window->setWindowState(before | Qt::WindowMinimized);
        ASSERT_TRUE(window->isMinimized());
        showBrasko->trigger();
        ASSERT_TRUE(waitUntil([&] { return !window->isMinimized(); }));
        EXPECT_EQ(window->windowState() & ~Qt::WindowActive, Qt::WindowStates(before));
        EXPECT_TRUE(window->isVisible());
    }
}

}  // namespace
}  // namespace vantoro::testing
