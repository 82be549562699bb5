#pragma once
// A small designs catalogue for the gadget designer: two categories and three
// designs made of generated pictures and masks, and photos of one colour.
#include "platform/image/Codecs.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

namespace gad {

// Every design is 100 x 80: blue where its mask is light (the left half),
// a window where it is dark (the right half), which the design picture fills
// with purple where no photo covers it. With RefWidth 200 a photo is placed
// at half its width.
inline constexpr QSize kDesignSize{100, 80};
inline constexpr int kWindowLeft = 50;
inline const QColor kDesignInk{0, 0, 255};
inline const QColor kWindowInk{200, 0, 200};

struct DesignSpec {
    const char* group;
    const char* format;
    const char* stem;
    int refWidth;
    int x, y;
    const char* first;
    const char* next;
};

inline const DesignSpec kDesigns[] = {
    {"Kubki", "KUBEK", "kubek", 200, 60, 10, "12.50", "8.00"},
    {"Kubki", "KUBEK2", "kubek2", 200, -30, -20, "10", "5.5"},
    {"Zegary", "ZEGAR", "zegar", 200, 0, 0, "30", "30"},
};

inline bool writePng(const QImage& img, const QString& path)
{
    return img.save(path, "PNG");
}

// The category pictures: dark grey when not selected, yellow when selected.
inline const QColor kCategoryNormal{60, 60, 60};
inline const QColor kCategorySelected{250, 220, 0};

// Writes Gadzety/ with katalog.xml, the pictures and the masks into `home`.
inline bool writeCatalogue(const QString& home)
{
    const QString dir = home + "/Gadzety";
    QDir().mkpath(dir);
    const QRect window(kWindowLeft, 0, kDesignSize.width() - kWindowLeft, kDesignSize.height());
    QImage design(kDesignSize, QImage::Format_RGB888);
    design.fill(kDesignInk);
    QPainter(&design).fillRect(window, kWindowInk);
    QImage mask(kDesignSize, QImage::Format_RGB888);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(window, Qt::black);
    QImage normal(140, 35, QImage::Format_RGB888);
    normal.fill(kCategoryNormal);
    QImage selected(140, 35, QImage::Format_RGB888);
    selected.fill(kCategorySelected);
    bool ok = writePng(normal, dir + "/kat.png") && writePng(selected, dir + "/kat_z.png");
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gadzety>\n"
                     "<kategoria nazwa=\"Kubki\" obrazek=\"kat.png\" zaznaczony=\"kat_z.png\"/>\n"
                     "<kategoria nazwa=\"Zegary\" obrazek=\"kat.png\" zaznaczony=\"kat_z.png\"/>\n";
    for (const DesignSpec& d : kDesigns) {
        const QString stem = QString::fromLatin1(d.stem);
        ok = ok && writePng(design, dir + "/" + stem + ".png") && writePng(mask, dir + "/" + stem + "_maska.png") &&
             zk::saveJpeg(design.scaled(50, 40), 90, dir + "/" + stem + "_m.jpg");
        xml += QStringLiteral("<wzor grupa=\"%1\" format=\"%2\" obrazek=\"%3.png\" miniatura=\"%3_m.jpg\" "
                              "maska=\"%3_maska.png\" szerokosc=\"%4\" x=\"%5\" y=\"%6\" cena=\"%7\" "
                              "nastepna=\"%8\"/>\n")
                   .arg(d.group, d.format, stem)
                   .arg(d.refWidth)
                   .arg(d.x)
                   .arg(d.y)
                   .arg(d.first, d.next)
                   .toUtf8();
    }
    xml += "</gadzety>\n";
    QFile f(dir + "/katalog.xml");
    return ok && f.open(QIODevice::WriteOnly) && f.write(xml) == xml.size();
}

// A 200 x 150 photo of one colour (placed at 100 x 75).
inline bool writePhoto(const QString& path, const QColor& colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(200, 150, QImage::Format_RGB888);
    img.fill(colour);
    return zk::saveJpeg(img, 95, path);
}

// What the product holds at `p` for a design placed at `at` with a 100 x 75
// photo of `photo`: the design where it is opaque, the photo in the window
// where it lies, the design picture's window colour elsewhere.
inline QColor expectedProductPixel(QPoint p, QPoint at, const QColor& photo)
{
    if (p.x() < kWindowLeft)
        return kDesignInk;
    if (QRect(at, QSize(100, 75)).contains(p))
        return photo;
    return kWindowInk;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace gad
