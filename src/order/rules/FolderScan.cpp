#include "order/rules/FolderScan.h"

#include "platform/Files.h"
#include "platform/image/Codecs.h"
#include "platform/image/ExifThumbnail.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

EntryKind kindOf(const QFileInfo& info)
{
    // QFileInfo follows links: a link answers for what it points at.
    if (info.isSymLink() && !info.exists())
        return EntryKind::Unreadable;
    if (info.isDir())
        return EntryKind::Folder;
    if (info.isFile())
        return EntryKind::File;
    return EntryKind::Special;
}

} // namespace

bool IsPhotoName(const QString& name)
{
    if (name.size() < 4)
        return false;
    static const QString kEndings[] = {".jpg", ".bmp", ".tif", ".png", ".tga", "jpeg", ".pdf"};
    const QString last = name.right(4).toLower();
    for (const QString& ending : kEndings) {
        if (last == ending)
            return true;
    }
    return false;
}

bool IsListedEntry(const QString& name, EntryKind kind)
{
    return (kind == EntryKind::File || kind == EntryKind::Unreadable) && IsPhotoName(name);
}

QString ScanEntryPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QStringList ListPhotoFiles(const QString& folder, const std::function<bool()>& stop)
{
    if (folder.isEmpty())
        return {};
    // System: pipes, sockets, devices and links to nothing are reported too, so
    // that the rule above, not the filter, decides about them.
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (IsPhotoName(name) && IsListedEntry(name, kindOf(it.fileInfo())))
            names << name;
        if (stop && stop())
            break;
    }
    zk::sortFileNames(names);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << ScanEntryPath(folder, name);
    return paths;
}

ScanPicture ScanPictureFor(const QString& path, bool previews)
{
    if (path.right(4).toLower() == QLatin1String(".pdf"))
        return ScanPicture::Pdf;
    return previews ? ScanPicture::Decode : ScanPicture::Placeholder;
}

QImage MakeThumbnail(const QString& path, QSize box)
{
    // A camera's embedded thumbnail, when it is good enough, spares decoding the photo.
    auto decoded = zk::loadExifThumbnail(path, box);
    if (!decoded)
        decoded = zk::loadImage(path, box);
    if (!decoded || decoded->image.isNull())
        return {};
    QImage thumb = zk::scaledToFit(decoded->image, box);
    // Smooth scaling gives 32-bit pixels; an opaque thumbnail needs only 24.
    if (!thumb.hasAlphaChannel() && thumb.format() != QImage::Format_RGB888)
        thumb = thumb.convertToFormat(QImage::Format_RGB888);
    return thumb;
}
