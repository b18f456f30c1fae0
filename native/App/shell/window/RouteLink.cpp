#include "native/App/shell/window/RouteLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vantoro::shell::RouteLink {
namespace {

const QColor kRestrictedDot = QColor::fromRgbF(0.48, 0.85, 0.56);

// Sized in pixels, as every design size is (VantoroDesign::font).
QString span(const QString& text, int size, const QString& colour, const char* weight = "normal") {
    return QString("<span style=\"font-size:%1px; color:%2; font-weight:%3\">%4</span>")
        .arg(size)
        .arg(colour, weight, text.toHtmlEscaped().replace(" ", "&nbsp;"));
}

}  // namespace

QPushButton* make(const ConnectionRoute& route, std::function<void()> pressed) {
    auto* link = new QPushButton;
    link->setFlat(true);
    link->setStyleSheet("QPushButton { background: rgb(31, 31, 31); border: none; border-radius: 6px; }");
    link->setAccessibleName("Tailscale settings");
    link->setFixedHeight(22);
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The title is rich text, which a push button cannot show: a label inside draws it.
    auto* title = new QLabel(link);
    title->setObjectName("tailscaleTitle");
    title->setTextFormat(Qt::RichText);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(link);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title, 0, Qt::AlignCenter);
    QObject::connect(link, &QPushButton::clicked, link, std::move(pressed));
    draw(*link, route);
    return link;
}

void draw(QPushButton& link, const ConnectionRoute& route) {
    const bool restricted = route.value != ConnectionRoute::Case::any;
    QString text = span("   ", 11, "white");
    if (restricted) text += span("● ", 8, kRestrictedDot.name());
    text += span("Tailscale  ›", 11, "white", "600") + span("   ", 11, "white");
    auto* title = link.findChild<QLabel*>("tailscaleTitle");
    title->setText(text);
    // The plain title keeps the dot readable to tests and assistive technology.
    link.setProperty("plainTitle", QString::fromUtf8(restricted ? "   ● Tailscale  ›   " : "   Tailscale  ›   "));
    link.setFixedWidth(title->sizeHint().width() + 4);
}

}  // namespace vantoro::shell::RouteLink
