#pragma once
// Rules of the folder scan: which entries of a folder are listed, how their
// paths are formed, and which picture each listed file gets.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// The cell a folder thumbnail fills while previews are on.
inline constexpr QSize kScanThumbBox{150, 140};

// A name is a photo when its last four characters, lower-cased, are one of
// ".jpg", ".bmp", ".tif", ".png", ".tga", "jpeg", ".pdf". Shorter names never are.
bool IsPhotoName(const QString& name);

// What a folder entry is, as far as listing needs to know.
enum class EntryKind {
    File,       // a regular file, or a link to one
    Folder,     // a folder, or a link to one
    Special,    // a pipe, socket or device: reading it may block or never end
    Unreadable, // its type cannot be found (a link to nothing): listed, it gets the placeholder
};

// Whether the scan lists an entry: photo names only, folders and special files never.
bool IsListedEntry(const QString& name, EntryKind kind);

// The full path of an entry: the folder and the name with one separator between,
// also for a folder that already ends with one (the root).
QString ScanEntryPath(const QString& folder, const QString& name);

// The listed entries of a folder as full paths, hidden ones included, in the
// old platform's name order (zk::fileNameLess). stop is asked after every entry;
// the listing ends as soon as it answers true. A missing folder lists nothing.
QStringList ListPhotoFiles(const QString& folder, const std::function<bool()>& stop = {});

// Which picture a listed file gets.
enum class ScanPicture {
    Pdf,         // ".pdf": the PDF picture, previews on or off
    Placeholder, // previews off
    Decode,      // previews on: a thumbnail of the photo
};
ScanPicture ScanPictureFor(const QString& path, bool previews);

// The photo at path as a thumbnail fitted into box (aspect kept, never enlarged).
// A JPEG's embedded EXIF thumbnail is used when it fits the box (exifThumbnailFits);
// otherwise JPEG is decoded at the smallest DCT scale that still fills the box, PNG through
// libpng, other formats through Qt's readers. Opaque thumbnails are 24-bit.
// A null image when the file cannot be opened or decoded.
QImage MakeThumbnail(const QString& path, QSize box = kScanThumbBox);
