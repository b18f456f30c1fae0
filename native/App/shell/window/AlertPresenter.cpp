#include "native/App/shell/window/AlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

#include "native/App/shell/window/LiteralText.h"
#include "native/App/shell/window/MessageBoxText.h"

namespace vantoro::shell {
namespace {

class MessageBoxPresenter final : public AlertPresenter {
public:
    bool choosesFirst(QWidget* parent, const Alert& alert) override {
        QMessageBox box(parent);
        box.setWindowModality(Qt::ApplicationModal);
        setAlertTexts(box, QString::fromStdString(alert.message), QString::fromStdString(alert.informative));
        QAbstractButton* first = nullptr;
        for (const std::string& title : alert.buttons) {
            QPushButton* button = box.addButton(literalText(QString::fromStdString(title)),
                                                first ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
            if (!first) {
                first = button;
                box.setDefaultButton(button);
            }
        }
        box.exec();
        return first && box.clickedButton() == first;
    }
};

}  // namespace

std::shared_ptr<AlertPresenter> AlertPresenter::messageBox() { return std::make_shared<MessageBoxPresenter>(); }

}  // namespace vantoro::shell
