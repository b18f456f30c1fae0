#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace vantoro::shell {

// The window's palette and the few builders every card is made of. Main
// thread only (they create widgets).
namespace VantoroDesign {

QColor background();
QColor ink();
QColor muted();
QColor gold();
QColor goldInk();
// Card and row borders.
QColor border();
QColor rowBackground();
QColor removeBackground();
QColor standardBackground();
// The system's own colours, as the refresh and the Stop button use them.
QColor systemGreen();
QColor systemOrange();
QColor systemRed();
QColor labelColour();

enum class Typeface { system, monospaced, monospacedDigits };
// A design size is in the Mac's points, one logical pixel each: the font is
// sized in pixels, so that text keeps its proportion to the window, the
// buttons and the images, which are given in the same pixels, whatever the
// display's resolution.
QFont font(int size, QFont::Weight weight = QFont::Normal, Typeface face = Typeface::system);
// The text colour of a label or button, kept in its palette.
void setTextColour(QWidget& widget, const QColor& colour);
QColor textColour(const QWidget& widget);
// Styles `label` (a delegate's own or a new one) with its font and colour.
void style(QLabel& label, const QFont& font, const QColor& colour);
enum class Wrapping { single, wraps };
QLabel* label(const QString& text, const QFont& font, const QColor& colour, Wrapping wrapping = Wrapping::wraps);

// The named symbol, tinted goldInk, `size` points square; the view is size + 4 wide.
QLabel* symbol(const std::string& name, double size);
// A white rounded card: its symbol and title, then `views` at full width.
QWidget* card(const QString& title, const std::string& symbolName, std::initializer_list<QWidget*> views);
// One approved device: its icon, name and detail, and a Remove button that
// carries `tag` (property "tag") and calls `remove` with itself.
QWidget* deviceRow(const QString& name, const QString& detail, int tag, std::function<void(QAbstractButton&)> remove);
// The symbol a device name gets: "iphone" for an iPhone or Android, "ipad", else "laptopcomputer".
std::string deviceSymbol(const QString& name);

// The system's button factories; their buttons draw their titles in the
// system font at the Mac's own size for controls, as the styled texts around
// them do.
enum class ButtonFactory { push, checkBox };
constexpr int systemFontSize = 13;
QAbstractButton* makeButton(ButtonFactory factory, const QString& title, std::function<void()> action);
// The two action-button styles: a symbol before the title, at least 36 high.
enum class ButtonStyle { standard, primary };
QPushButton* actionButton(ButtonStyle style, const QString& title, const std::string& symbolName, std::function<void()> action);
// Re-tints an action button's symbol (the Stop button's is red).
void setSymbolTint(QPushButton& button, const std::string& symbolName, const QColor& tint);

}  // namespace VantoroDesign
}  // namespace vantoro::shell
