/*
 * Draws the format window's pictures with QPainter, each into a fresh QImage, and paints the
 * overlay over one thumbnail. The picture functions share no state and can be called in any order.
 * The surface picture is chosen by look; the format picture is a small print with its two size
 * arrows; the profile and levels icons are 16 x 16. drawFormatOverlay paints straight onto the
 * caller's painter and changes its pen, brush and font as it goes, so the caller must not count on
 * them afterwards.
 */
#include "widgets/FormatPainters.h"

#include "platform/Colors.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr unsigned kArrowColour = 0x800000; // navy, as 0xBBGGRR

} // namespace

QImage surfacePicture(SurfaceLook look)
{
    // RGB888 has no alpha channel; every case fills the whole rectangle, and the default case
    // covers Plain.
    QImage img(kSurfacePictureSize, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(img.rect());
    switch (look) {
    case SurfaceLook::Gloss: {
        // A diagonal gradient with a narrow pale band between 0.45 and 0.55, so a light streak
        // crosses the sheet.
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(40, 70, 140));
        g.setColorAt(0.45, QColor(90, 140, 220));
        g.setColorAt(0.5, QColor(235, 240, 255));
        g.setColorAt(0.55, QColor(90, 140, 220));
        g.setColorAt(1, QColor(30, 50, 110));
        p.fillRect(r, g);
        break;
    }
    case SurfaceLook::Matt: {
        p.fillRect(r, QColor(120, 135, 160));
        p.setPen(QColor(132, 146, 170));
        // Dots fall on every third row and every fourth column, shifted by two on odd rows: row 1
        // starts at x 2, row 4 at x 0, row 7 at x 2.
        for (int y = 1; y < img.height(); y += 3)
            for (int x = (y % 2) * 2; x < img.width(); x += 4)
                p.drawPoint(x, y);
        break;
    }
    case SurfaceLook::Metallic: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(200, 200, 205));
        g.setColorAt(0.3, QColor(250, 250, 252));
        g.setColorAt(0.6, QColor(150, 150, 158));
        g.setColorAt(1, QColor(220, 220, 226));
        p.fillRect(r, g);
        break;
    }
    case SurfaceLook::Silk: {
        p.fillRect(r, QColor(225, 215, 200));
        p.setPen(QPen(QColor(205, 192, 175), 1.5));
        // Starting 10 above the top and ending 10 below the bottom lets curves that bend up to 5
        // pixels cover the edges; for a height of 60, lines start at -10, -3, 4 and so on up to
        // 67.
        for (int y = -10; y < img.height() + 10; y += 7) {
            QPainterPath wave;
            wave.moveTo(0, y);
            wave.cubicTo(30, y - 5, 60, y + 5, img.width(), y);
            p.drawPath(wave);
        }
        break;
    }
    default:
        p.fillRect(r, Qt::white);
        break;
    }
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    // A half-pixel inset puts the one-pixel antialiased border on pixel centres, so it stays sharp
    // and inside the image.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    return img;
}

QImage formatPicture()
{
    QImage img(kFormatPictureSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The sheet spans x 18 to 68 and y 10 to 76; the sky below is inset by 5 on three sides and
    // stops 25 above the bottom, at y 51, where the hill's base begins.
    const QRectF sheet(18, 10, 50, 66);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 210));
    p.drawRect(sheet.adjusted(5, 5, -5, -25));
    p.setBrush(QColor(90, 150, 90));
    QPainterPath hill;
    hill.moveTo(sheet.left() + 5, sheet.bottom() - 25);
    hill.lineTo(sheet.left() + 20, sheet.bottom() - 42);
    hill.lineTo(sheet.left() + 32, sheet.bottom() - 32);
    hill.lineTo(sheet.right() - 5, sheet.bottom() - 45);
    hill.lineTo(sheet.right() - 5, sheet.bottom() - 25);
    hill.closeSubpath();
    p.drawPath(hill);
    const QColor ink = zk::fromBgr(kArrowColour);
    p.setPen(QPen(ink, 1.2));
    // The width arrow runs at y 80, below the sheet's bottom at 76, with ticks at both ends; the
    // height arrow runs at x 74, right of the sheet's edge at 68. Both stay within the 85 x 85
    // image.
    p.drawLine(QPointF(sheet.left(), 80), QPointF(sheet.right(), 80));
    p.drawLine(QPointF(sheet.left(), 78), QPointF(sheet.left(), 82));
    p.drawLine(QPointF(sheet.right(), 78), QPointF(sheet.right(), 82));
    p.drawLine(QPointF(74, sheet.top()), QPointF(74, sheet.bottom()));
    p.drawLine(QPointF(72, sheet.top()), QPointF(76, sheet.top()));
    p.drawLine(QPointF(72, sheet.bottom()), QPointF(76, sheet.bottom()));
    return img;
}

QImage profilePicture()
{
    QImage img(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(235, 205, 150));
    p.drawEllipse(QRectF(1, 2, 14, 12));
    const QColor dots[] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(230, 200, 0)};
    const QPointF at[] = {{5, 6}, {9, 5}, {12, 8}, {6, 10}};
    p.setPen(Qt::NoPen);
    // The loop count of 4 matches both arrays, which are paired by index.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.6, 1.6);
    }
    return img;
}

QImage autoLevelsPicture()
{
    QImage img(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A white ground with alpha 200 keeps the histogram readable over any thumbnail.
    p.fillRect(QRect(0, 0, 16, 16), QColor(255, 255, 255, 200));
    const int bars[] = {3, 6, 10, 13, 9, 5, 8};
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(1 + i * 2, 15 - bars[i], 2, bars[i]), i % 2 ? QColor(200, 30, 30) : QColor(30, 30, 200));
    return img;
}

void drawFormatOverlay(QPainter& painter, const FormatOverlay& o)
{
    const int left = o.cell.left();
    const int top = o.cell.top();
    const int cellWidth = o.cell.width();
    // The strip is filled before drawing, so the caption replaces whatever the thumbnail painted
    // there. The text is inset 2 pixels on each side and elided to that width.
    if (!o.caption.isEmpty()) {
        painter.fillRect(o.captionStrip, o.stripBackground);
        painter.setFont(o.captionFont);
        painter.setPen(o.ink);
        const QRect text = o.captionStrip.adjusted(2, 0, -2, 0);
        painter.drawText(text, Qt::AlignCenter,
                         QFontMetrics(o.captionFont).elidedText(o.caption, Qt::ElideRight, text.width()));
    }
    if (!o.guideLines.empty()) {
        painter.setPen(QPen(o.ink, 1, Qt::DotLine));
        for (const QLine& line : o.guideLines)
            painter.drawLine(line);
    }
    // Only positive positions are drawn. The white box is exactly the size of the number's text,
    // at the cell's left plus 2, flush with its top.
    if (o.albumPosition > 0) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(10);
        font.setBold(true);
        const QString number = QString::number(o.albumPosition);
        const QRect box(QPoint(left + 2, top), QFontMetrics(font).size(Qt::TextSingleLine, number));
        painter.fillRect(box, Qt::white);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, number);
    }
    // Icons are right-aligned 2 pixels in from the cell's right edge.
    if (o.profile)
        painter.drawImage(QPoint(left + cellWidth - o.profileIcon.width() - 2, top + 2), o.profileIcon);
    // The levels icon is placed by the profile icon's height even when profile is false; with a
    // null profile icon it lands at top + 4.
    if (o.levels)
        painter.drawImage(QPoint(left + cellWidth - o.levelsIcon.width() - 2, top + o.profileIcon.height() + 4),
                          o.levelsIcon);
}
