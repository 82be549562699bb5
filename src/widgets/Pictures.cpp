/*
 * Draws fixed pictures at fixed sizes. The placeholder and PDF pictures start from an opaque
 * canvas; the logo and the warning sign start transparent so they can sit on any background. Each
 * call draws a fresh image and shares no state.
 */
#include "widgets/Pictures.h"

#include "platform/Colors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// RGB888 has no alpha, so everything drawn later lands on an opaque fill.
QImage canvas(QSize size, unsigned bgr)
{
    QImage img(size, QImage::Format_RGB888);
    img.fill(zk::fromBgr(bgr));
    return img;
}

} // namespace

QImage placeholderPicture()
{
    QImage img = canvas({150, 140}, 0xE1E3E4);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = zk::fromBgr(0x9A948C);
    p.setPen(QPen(ink, 3));
    p.setBrush(Qt::NoBrush);
    // A simple camera: body, lens, viewfinder.
    p.drawRoundedRect(QRectF(40, 48, 70, 46), 6, 6);
    p.drawEllipse(QPointF(75, 71), 14, 14);
    p.drawRect(QRectF(52, 40, 18, 8));
    return img;
}

QImage pdfPicture()
{
    QImage img = canvas({150, 140}, 0xE1E3E4);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    // The page's top edge stops at x 90 and cuts diagonally to (108, 33), leaving a folded corner.
    page.moveTo(45, 15);
    page.lineTo(90, 15);
    page.lineTo(108, 33);
    page.lineTo(108, 125);
    page.lineTo(45, 125);
    page.closeSubpath();
    p.setPen(QPen(zk::fromBgr(0x808080), 2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(0xC0, 0x10, 0x10));
    p.setPen(Qt::NoPen);
    // The red band starts at x 38, seven pixels left of the page's edge at 45, so it sticks out
    // past the page.
    p.drawRect(QRectF(38, 62, 60, 26));
    QFont f("Arial");
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(38, 62, 60, 26), Qt::AlignCenter, "PDF");
    return img;
}

QImage logoPicture()
{
    QImage img(QSize(100, 100), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(zk::fromBgr(0x5A3A1E));
    p.drawEllipse(QRectF(8, 8, 84, 84));
    QFont f("Arial");
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The letter is centred in the whole circle (8 to 92); the smaller word below uses a strip
    // from y 62 to 82, still inside the circle.
    p.drawText(QRectF(8, 8, 84, 84), Qt::AlignCenter, "Z");
    QFont small("Arial");
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.drawText(QRectF(8, 62, 84, 20), Qt::AlignCenter, "pomoc");
    return img;
}

QImage warningPicture()
{
    QImage img(29, 28, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // The corners are inset by 1.5 so the 1.5-pixel pen stays inside the 29 x 28 image.
    triangle.moveTo(14.5, 1.5);
    triangle.lineTo(27.5, 26.5);
    triangle.lineTo(1.5, 26.5);
    triangle.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 214, 0));
    p.drawPath(triangle);
    p.setPen(QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap));
    // A thick line with round caps and a dot beneath it draw the exclamation mark.
    p.drawLine(QPointF(14.5, 9), QPointF(14.5, 18));
    p.drawPoint(QPointF(14.5, 22.5));
    return img;
}
