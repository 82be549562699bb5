#pragma once
// Small generated templates and photos for the calendar and card composer:
// what its window test, its end-to-end test and its screenshot share.
#include "platform/image/Codecs.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace kal {

// A template of one colour whose mask leaves `window` transparent (dark)
// and covers the rest (light).
struct TemplateSpec {
    QString name;
    QSize size;
    QColor ink;
    QRect window;
};

inline const TemplateSpec kLato{"Lato", {200, 150}, QColor(200, 40, 60), QRect(0, 0, 140, 110)};
inline const TemplateSpec kZima{"Zima", {200, 150}, QColor(40, 60, 200), QRect(30, 30, 100, 80)};

// Writes name.jpg and name_maska.jpg into `folder` (created when missing).
inline bool writeTemplate(const QString& folder, const TemplateSpec& t)
{
    QDir().mkpath(folder);
    QImage picture(t.size, QImage::Format_RGB888);
    picture.fill(t.ink);
    QImage mask(t.size, QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int y = t.window.top(); y <= t.window.bottom(); ++y)
        for (int x = t.window.left(); x <= t.window.right(); ++x)
            mask.setPixel(x, y, qRgb(0, 0, 0));
    return zk::saveJpeg(picture, 95, folder + "/" + t.name + ".jpg") &&
           zk::saveJpeg(mask, 95, folder + "/" + t.name + "_maska.jpg");
}

// A smooth photo whose every pixel differs from its neighbours 20 px away by
// more than a JPEG's error: red across, green down.
inline QImage gradientPhoto(QSize size)
{
    QImage img(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            row[3 * x] = uchar(x * 255 / std::max(1, size.width() - 1));
            row[3 * x + 1] = uchar(y * 255 / std::max(1, size.height() - 1));
            row[3 * x + 2] = 90;
        }
    }
    return img;
}

// The largest difference of one colour channel.
inline int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace kal
