#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::test {

TempHome::TempHome() : previous_(qgetenv("ZENKAVO_HOME"))
{
    qputenv("ZENKAVO_HOME", dir_.path().toUtf8());
}

TempHome::~TempHome()
{
    qputenv("ZENKAVO_HOME", previous_);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QImage solidImage(QSize size, QColor colour, QImage::Format format)
{
    QImage img(size, format);
    img.fill(colour);
    return img;
}

} // namespace zk::test
