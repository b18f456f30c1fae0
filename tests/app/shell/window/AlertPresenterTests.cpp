#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "native/App/shell/window/AlertPresenter.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using AlertPresenterTest = VantoroTest;

// The text a button draws, as assistive technology reads it: a lone "&" is
// taken as a mnemonic's marker and not drawn.
std::string drawnText(QAbstractButton& button) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&button);
    return view ? view->text(QAccessible::Name).toStdString() : "(not accessible)";
}

// The message box's buttons show their titles as given; the owner who clicks
// the one reading "Save & Quit" chooses the first.
TEST_F(AlertPresenterTest, AButtonShowsItsTitleWithAnAmpersandAsGiven) {
    std::vector<std::string> drawn;
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        reader.stop();
        QAbstractButton* saveAndQuit = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            drawn.push_back(drawnText(*button));
            if (drawn.back() == "Save & Quit") saveAndQuit = button;
        }
        if (saveAndQuit) {
            saveAndQuit->click();
        } else {
            box->reject();
        }
    });
    reader.start();
    const shell::Alert alert{"Quit Vantoro?", "Your settings are saved first.", {"Save & Quit", "Cancel"}};
    EXPECT_TRUE(shell::AlertPresenter::messageBox()->choosesFirst(nullptr, alert));
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Cancel", "Save & Quit"}));
}

}  // namespace
}  // namespace vantoro::testing
