#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace vantoro::shell {

// Sets a message box's texts as plain text: names, e-mails and answers from
// outside reach them, and Qt's automatic format would draw their markup.
// The box makes its informative label on the first informative text, and
// its own text format reaches only the main label, so both are set here.
inline void setPlainTexts(QMessageBox& box, const QString& message, const QString& informative) {
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel")) label->setTextFormat(Qt::PlainText);
}

}  // namespace vantoro::shell
