#pragma once

#include <QColor>
#include <QPixmap>
#include <string_view>

namespace vantoro::shell {

// The window's symbols, drawn by the application itself in the manner of the
// system's symbol font: a few strokes on a square of the given point size.
// An unknown name draws a plain circle, so a missing symbol shows as such.
namespace SymbolImage {

QPixmap draw(std::string_view name, double size, QColor tint, qreal devicePixelRatio = 2.0);
// Whether `name` has a drawing of its own.
bool known(std::string_view name);

}  // namespace SymbolImage
}  // namespace vantoro::shell
