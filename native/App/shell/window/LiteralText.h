#pragma once

#include <QString>

namespace vantoro::shell {

// A button's or menu action's text as given: Qt reads a lone "&" in it as the
// marker of a keyboard mnemonic and hides it ("Quit & Reopen" would show as
// "Quit _Reopen"), so each "&" is doubled to be shown as itself.
inline QString literalText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace vantoro::shell
