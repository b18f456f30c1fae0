#include "native/App/shell/window/SymbolImage.h"

#include <functional>
#include <map>
#include <string>

#include <QPainter>
#include <QPainterPath>

namespace vantoro::shell::SymbolImage {
namespace {

// Every drawing works on a 24 x 24 square; the painter is scaled to the size.
using Drawing = std::function<void(QPainter&)>;

void circle(QPainter& p, double x, double y, double r) { p.drawEllipse(QPointF(x, y), r, r); }
void line(QPainter& p, double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
void box(QPainter& p, double x, double y, double w, double h, double r) { p.drawRoundedRect(QRectF(x, y, w, h), r, r); }
void arrowDown(QPainter& p, double x, double top, double bottom) {
    line(p, x, top, x, bottom);
    line(p, x - 4, bottom - 4, x, bottom);
    line(p, x + 4, bottom - 4, x, bottom);
}
void laptop(QPainter& p, double x, double y, double w) {
    box(p, x + 2, y, w - 4, w * 0.6, 1.5);
    line(p, x, y + w * 0.6 + 2, x + w, y + w * 0.6 + 2);
}
void phone(QPainter& p, double x, double y, double w, double h) {
    box(p, x, y, w, h, 2);
    line(p, x + w / 2 - 1.5, y + h - 2.5, x + w / 2 + 1.5, y + h - 2.5);
}
void person(QPainter& p) {
    circle(p, 12, 12, 10);
    circle(p, 12, 9.5, 3.5);
    p.drawArc(QRectF(6, 14, 12, 8), 0, 180 * 16);
}
void badge(QPainter& p, const Drawing& inside) {
    p.save();
    p.setBrush(p.pen().color());
    circle(p, 19, 19, 5);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    inside(p);
    p.restore();
}
void shield(QPainter& p) {
    QPainterPath path;
    path.moveTo(12, 2);
    path.lineTo(20, 5);
    path.cubicTo(20, 14, 17, 19, 12, 22);
    path.cubicTo(7, 19, 4, 14, 4, 5);
    path.closeSubpath();
    p.drawPath(path);
}
void gear(QPainter& p) {
    circle(p, 12, 12, 6.5);
    circle(p, 12, 12, 2.5);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(45.0 * i);
        line(p, 0, -7, 0, -10);
        p.restore();
    }
}
void arrowCircle(QPainter& p, bool filled) {
    if (filled) {
        p.save();
        p.setBrush(p.pen().color());
        circle(p, 12, 12, 10);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        arrowDown(p, 12, 6, 17);
        p.restore();
        return;
    }
    circle(p, 12, 12, 10);
    arrowDown(p, 12, 6, 17);
}
void qr(QPainter& p) {
    for (const auto& [x, y] : {std::pair{3.0, 3.0}, {14.0, 3.0}, {3.0, 14.0}}) {
        box(p, x, y, 7, 7, 1);
        p.fillRect(QRectF(x + 2.5, y + 2.5, 2, 2), p.pen().color());
    }
    p.fillRect(QRectF(15, 15, 2.5, 2.5), p.pen().color());
    p.fillRect(QRectF(19, 19, 2.5, 2.5), p.pen().color());
    p.fillRect(QRectF(19, 14, 2.5, 2.5), p.pen().color());
}

const std::map<std::string, Drawing, std::less<>>& drawings() {
    static const std::map<std::string, Drawing, std::less<>> table = {
        {"laptopcomputer", [](QPainter& p) { laptop(p, 2, 5, 20); }},
        {"iphone", [](QPainter& p) { phone(p, 7, 2, 10, 20); }},
        {"ipad", [](QPainter& p) { phone(p, 4, 2, 16, 20); }},
        {"laptopcomputer.and.iphone",
         [](QPainter& p) {
             laptop(p, 1, 5, 17);
             phone(p, 17, 8, 6, 12);
         }},
        {"checkmark.shield",
         [](QPainter& p) {
             shield(p);
             line(p, 8, 12, 11, 15);
             line(p, 11, 15, 16, 9);
         }},
        {"qrcode", qr},
        {"arrow.down.circle.fill", [](QPainter& p) { arrowCircle(p, true); }},
        {"arrow.down.circle", [](QPainter& p) { arrowCircle(p, false); }},
        {"switch.2",
         [](QPainter& p) {
             box(p, 2, 4, 20, 7, 3.5);
             circle(p, 18.5, 7.5, 2);
             box(p, 2, 13, 20, 7, 3.5);
             circle(p, 5.5, 16.5, 2);
         }},
        {"person.crop.circle.badge.checkmark",
         [](QPainter& p) {
             person(p);
             badge(p, [](QPainter& q) {
                 line(q, 16.5, 19, 18.5, 21);
                 line(q, 18.5, 21, 21.5, 17);
             });
         }},
        {"person.crop.circle.badge.minus",
         [](QPainter& p) {
             person(p);
             badge(p, [](QPainter& q) { line(q, 16.5, 19, 21.5, 19); });
         }},
        {"gearshape", gear},
        {"network",
         [](QPainter& p) {
             circle(p, 12, 12, 10);
             p.drawEllipse(QRectF(7.5, 2, 9, 20));
             line(p, 2, 12, 22, 12);
         }},
        {"rectangle.3.group",
         [](QPainter& p) {
             box(p, 2, 4, 9, 7, 1.5);
             box(p, 13, 4, 9, 7, 1.5);
             box(p, 2, 13, 20, 7, 1.5);
         }},
        {"waveform.path.ecg",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({{2, 12}, {7, 12}, {9, 6}, {12, 19}, {15, 9}, {17, 12}, {22, 12}}));
         }},
        {"rectangle.portrait.and.arrow.right",
         [](QPainter& p) {
             box(p, 3, 3, 11, 18, 2);
             line(p, 10, 12, 21, 12);
             line(p, 17, 8, 21, 12);
             line(p, 17, 16, 21, 12);
         }},
        {"rectangle.dashed.badge.record",
         [](QPainter& p) {
             p.save();
             QPen dashed = p.pen();
             dashed.setStyle(Qt::DashLine);
             p.setPen(dashed);
             box(p, 2, 4, 18, 14, 2);
             p.restore();
             badge(p, [](QPainter&) {});
         }},
        {"arrow.clockwise",
         [](QPainter& p) {
             p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
             line(p, 16, 2.5, 16.5, 6.5);
             line(p, 16.5, 6.5, 12.5, 7.5);
         }},
        {"hand.point.up.left",
         [](QPainter& p) {
             box(p, 8, 2, 4, 12, 2);
             box(p, 8, 10, 12, 12, 4);
         }},
        {"xmark",
         [](QPainter& p) {
             line(p, 6, 6, 18, 18);
             line(p, 18, 6, 6, 18);
         }},
        {"power",
         [](QPainter& p) {
             p.drawArc(QRectF(4, 4, 16, 16), 120 * 16, 300 * 16);
             line(p, 12, 2, 12, 11);
         }},
        {"stop.circle",
         [](QPainter& p) {
             circle(p, 12, 12, 10);
             p.fillRect(QRectF(8.5, 8.5, 7, 7), p.pen().color());
         }},
        {"safari",
         [](QPainter& p) {
             circle(p, 12, 12, 10);
             p.save();
             p.setBrush(p.pen().color());
             p.drawPolygon(QPolygonF({{16, 8}, {13.5, 13.5}, {8, 16}, {10.5, 10.5}}));
             p.restore();
         }},
        {"arrow.triangle.2.circlepath",
         [](QPainter& p) {
             p.drawArc(QRectF(4, 4, 16, 16), 20 * 16, 140 * 16);
             p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, 140 * 16);
             line(p, 19.5, 9, 20, 5);
             line(p, 4.5, 15, 4, 19);
         }},
        {"square.and.arrow.down",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({{8, 9}, {4, 9}, {4, 21}, {20, 21}, {20, 9}, {16, 9}}));
             arrowDown(p, 12, 2, 15);
         }},
        {"link",
         [](QPainter& p) {
             p.save();
             p.translate(12, 12);
             p.rotate(-45);
             box(p, -10, -3.5, 11, 7, 3.5);
             box(p, -1, -3.5, 11, 7, 3.5);
             p.restore();
         }},
        {"wifi.exclamationmark",
         [](QPainter& p) {
             p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
             p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
             line(p, 20, 12, 20, 17);
             circle(p, 20, 20.5, 0.4);
         }},
    };
    return table;
}

}  // namespace

bool known(std::string_view name) { return drawings().find(name) != drawings().end(); }

QPixmap draw(std::string_view name, double size, QColor tint, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(size * devicePixelRatio + 0.5);
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(tint, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const auto found = drawings().find(name);
    if (found != drawings().end()) {
        found->second(painter);
    } else {
        circle(painter, 12, 12, 9);
    }
    return pixmap;
}

}  // namespace vantoro::shell::SymbolImage
