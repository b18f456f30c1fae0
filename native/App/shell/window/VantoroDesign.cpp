#include "native/App/shell/window/VantoroDesign.h"

#include <optional>

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "native/App/shell/window/LiteralText.h"
#include "native/App/shell/window/SymbolImage.h"

namespace vantoro::shell::VantoroDesign {
namespace {

QColor rgb(double red, double green, double blue, double alpha = 1.0) { return QColor::fromRgbF(red, green, blue, alpha); }

QString css(const QColor& colour) {
    return QString("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
}

// A layer-backed view in the window's sense: a named frame whose own style
// sheet draws its background, corner and border without reaching its children.
QFrame* layered(const char* name, const QColor& fill, int radius, std::optional<QColor> edge) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    QString sheet = QString("QFrame#%1 { background: %2; border-radius: %3px; ").arg(name, css(fill)).arg(radius);
    sheet += edge ? QString("border: 1px solid %1; }").arg(css(*edge)) : QString("border: none; }");
    frame->setStyleSheet(sheet);
    return frame;
}

constexpr int kButtonSymbolSize = 13;
// The style sets a button's title two pixels after its image, which reads as
// touching: the image carries a little room of its own after the symbol.
constexpr int kSymbolGap = 4;

QPixmap withTrailingGap(const QPixmap& symbol) {
    const qreal ratio = symbol.devicePixelRatio();
    QPixmap padded(symbol.width() + qRound(kSymbolGap * ratio), symbol.height());
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter(&padded).drawPixmap(0, 0, symbol);
    return padded;
}

void styleButton(QPushButton& button, const QColor& fill, const QColor& text, int radius, int minimumHeight) {
    button.setFlat(true);
    button.setMinimumHeight(minimumHeight);
    button.setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 0 "
                                 "12px; } QPushButton:disabled { color: rgba(0, 0, 0, 0.3); }")
                             .arg(css(fill), css(text))
                             .arg(radius));
    setTextColour(button, text);
}

}  // namespace

QColor background() {
    static const QColor c = rgb(0.966, 0.970, 0.974);
    return c;
}
QColor ink() {
    static const QColor c = rgb(0.149, 0.192, 0.227);
    return c;
}
QColor muted() {
    static const QColor c = rgb(0.325, 0.384, 0.431);
    return c;
}
QColor gold() {
    static const QColor c = rgb(0.867, 0.745, 0.467);
    return c;
}
QColor goldInk() {
    static const QColor c = rgb(0.212, 0.169, 0.082);
    return c;
}
QColor border() { return rgb(0.88, 0.90, 0.92, 0.7); }
QColor rowBackground() { return rgb(0.972, 0.976, 0.98); }
QColor removeBackground() { return rgb(0.914, 0.925, 0.933); }
QColor standardBackground() { return rgb(0.954, 0.961, 0.966); }
QColor systemGreen() { return QColor(52, 199, 89); }
QColor systemOrange() { return QColor(255, 149, 0); }
QColor systemRed() { return QColor(255, 59, 48); }
QColor labelColour() { return QColor(0, 0, 0, 217); }

QFont font(int size, QFont::Weight weight, Typeface face) {
    QFont made = face == Typeface::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // This Qt cannot ask a font for tabular figures, so monospaced digits
    // show the system font's own digits.
    made.setPixelSize(size);
    made.setWeight(weight);
    return made;
}

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

QColor textColour(const QWidget& widget) { return widget.palette().color(QPalette::WindowText); }

void style(QLabel& label, const QFont& font, const QColor& colour) {
    label.setFont(font);
    setTextColour(label, colour);
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, Wrapping wrapping) {
    auto* made = new QLabel(text);
    // Plain text: device names and answers from outside are shown as they are.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wrapping == Wrapping::wraps);
    style(*made, font, colour);
    return made;
}

QLabel* symbol(const std::string& name, double size) {
    auto* view = new QLabel;
    view->setPixmap(SymbolImage::draw(name, size, goldInk()));
    view->setProperty("symbol", QString::fromStdString(name));
    view->setAlignment(Qt::AlignCenter);
    view->setFixedWidth(static_cast<int>(size) + 4);
    view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return view;
}

QWidget* card(const QString& title, const std::string& symbolName, std::initializer_list<QWidget*> views) {
    QFrame* card = layered("card", Qt::white, 20, border());
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(9);
    titleRow->addWidget(symbol(symbolName, 20));
    QLabel* heading = label(title, font(15, QFont::DemiBold), ink());
    heading->setObjectName("cardTitle");
    titleRow->addWidget(heading, 1);
    stack->addLayout(titleRow);
    for (QWidget* view : views) stack->addWidget(view);
    card->setProperty("title", title);
    return card;
}

std::string deviceSymbol(const QString& name) {
    const QString lower = name.toLower();
    if (lower.contains("iphone") || lower.contains("android")) return "iphone";
    if (lower.contains("ipad")) return "ipad";
    return "laptopcomputer";
}

QWidget* deviceRow(const QString& name, const QString& detail, int tag, std::function<void(QAbstractButton&)> remove) {
    QFrame* row = layered("deviceRow", rowBackground(), 12, border());
    auto* layout = new QHBoxLayout(row);
    // Content 12 in from the leading edge, 9 from top and bottom, at least 10 before the button,
    // which ends 10 inside the trailing edge; the row's 1-point border already takes one of each.
    layout->setContentsMargins(11, 8, 9, 8);
    layout->setSpacing(10);
    layout->addWidget(symbol(deviceSymbol(name), 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The texts give way to the button however long they are.
    for (QLabel* text : {label(name, font(13, QFont::DemiBold), ink()), label(detail, font(11), muted())}) {
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(text);
    }
    layout->addLayout(texts, 1);
    auto* button = new QPushButton("Remove");
    button->setProperty("tag", tag);
    button->setFixedSize(80, 30);
    button->setFont(font(12, QFont::Medium));
    styleButton(*button, removeBackground(), muted(), 8, 30);
    button->setAccessibleName("Remove " + name);
    QObject::connect(button, &QPushButton::clicked, button, [button, remove = std::move(remove)] { remove(*button); });
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

QAbstractButton* makeButton(ButtonFactory factory, const QString& title, std::function<void()> action) {
    const QString shown = literalText(title);
    QAbstractButton* button = factory == ButtonFactory::checkBox ? static_cast<QAbstractButton*>(new QCheckBox(shown))
                                                                 : static_cast<QAbstractButton*>(new QPushButton(shown));
    button->setFont(font(systemFontSize));
    if (action) QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QPushButton* actionButton(ButtonStyle style, const QString& title, const std::string& symbolName, std::function<void()> action) {
    auto* button = static_cast<QPushButton*>(makeButton(ButtonFactory::push, title, std::move(action)));
    const bool primary = style == ButtonStyle::primary;
    setSymbolTint(*button, symbolName, primary ? goldInk() : ink());
    button->setFont(font(13, QFont::Medium));
    styleButton(*button, primary ? gold() : standardBackground(), primary ? goldInk() : ink(), 10, 36);
    return button;
}

void setSymbolTint(QPushButton& button, const std::string& symbolName, const QColor& tint) {
    const QPixmap symbol = withTrailingGap(SymbolImage::draw(symbolName, kButtonSymbolSize, tint));
    button.setIcon(QIcon(symbol));
    button.setIconSize(symbol.deviceIndependentSize().toSize());
    button.setProperty("symbol", QString::fromStdString(symbolName));
}

}  // namespace vantoro::shell::VantoroDesign
