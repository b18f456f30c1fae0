#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace vantoro::shell {

// Sets an alert's title and texts. An untitled box would show the program's
// file name in its title bar, so every alert carries the application's name.
// The texts are plain text: names, e-mails and answers from outside reach
// them, and Qt's automatic format would draw their markup. The box makes its
// informative label on the first informative text, and its own text format
// reaches only the main label, so both are set here.
inline void setAlertTexts(QMessageBox& box, const QString& message, const QString& informative) {
    box.setWindowTitle("Vantoro");
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) label->setTextFormat(Qt::PlainText);
}

}  // namespace vantoro::shell
