#include "native/App/shell/window/SavePanelPresenter.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace vantoro::shell {
namespace {

class FileDialogPresenter final : public SavePanelPresenter {
public:
    void beginSheet(QWidget* parent, const SavePanelRequest& request, Completion done) override {
        auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The built-in dialog, so the message can sit in it as a sheet's would.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter("JSON (*.json)");
        dialog->setDefaultSuffix("json");
        dialog->selectFile(QString::fromStdString(request.fileName));
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            auto* message = new QLabel(QString::fromStdString(request.message), dialog);
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            const QStringList chosen = dialog->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty()) {
                done(std::filesystem::path(chosen.first().toStdString()));
            } else {
                done(std::nullopt);
            }
        });
        dialog->open();
    }
};

}  // namespace

std::shared_ptr<SavePanelPresenter> SavePanelPresenter::fileDialog() { return std::make_shared<FileDialogPresenter>(); }

}  // namespace vantoro::shell
