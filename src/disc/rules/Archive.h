#pragma once
// Rules of the order archive (Archiwum/): what an archived photo's description
// file says, which photos an archived order shows, and how an archived order
// is deleted without ever touching anything outside the archive.
#include "order/rules/Order.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One archived photo as its order description file describes it.
struct ArchivedPhotoReading {
    QString FormatCaption;  // the format with its surface word ("13x18 błyszczący")
    QString CopiesCaption;  // "Liczba kopii: " + the copies
    bool described = false; // false: no readable file, the defaults below, no settings
    QString paper;          // the PAPIER value
    QString wymus;          // the WYMUS value
};

inline const QString kArchiveDefaultFormat = QStringLiteral("10x15 matowy");
inline const QString kArchiveDefaultCopies = QStringLiteral("Liczba kopii: 1");

// Reads the bytes of a description file (plain when it begins with "[", else
// Base64). nullopt or an empty file gives the defaults "10x15 matowy" and
// "Liczba kopii: 1", undescribed. Keys match regardless of case, the first
// line of a key wins; GRAD adds its surface word only when it is exactly
// "Matowy", "Błysk", "Metalik" or "Jedwab".
ArchivedPhotoReading ReadArchivedPhoto(const std::optional<QByteArray>& descriptionBytes);
// The same from the archived photo's path: its description file is the path
// with the last three characters replaced by "ftn".
ArchivedPhotoReading ReadArchivedPhotoFile(const QString& photoPath);

// The format window's order settings that an archived order restores.
struct ArchiveOrderSettings {
    int PaperCode = PaperKodak;
    bool WymusBox = false;
};

// One photo's settings over the current ones: PAPIER "AGFA" gives the paper
// code 0, "Kodak" 1, "Theta" 4, anything else keeps it; WymusBox is ticked when
// WYMUS reads as a whole number other than 0, or when the paper code is 4.
// An undescribed photo changes nothing.
ArchiveOrderSettings ApplyArchivedPhoto(ArchiveOrderSettings current, const ArchivedPhotoReading& photo);

// The photos an archived order shows: the files of its folder whose names end
// in ".jpg" regardless of case, links to files included, sorted by name
// regardless of case. A missing folder has none.
QStringList ArchivedOrderPhotos(const QString& orderFolder);

// Whether a name of the order list may be deleted: it names an entry directly
// inside the archive (not empty, not "." or "..", no separator).
bool IsArchiveEntryName(const QString& name);

// What deleting one entry of the archive did.
struct ArchiveDeletion {
    bool gone = false;    // the entry no longer exists (or never did)
    QStringList failures; // paths that could not be removed
};

// Deletes the entry `name` of the archive folder `archiveDir`: a folder's own
// entries first (links as links, never followed; folders inside are not
// entered), then the folder; a file or a link as itself. A name that is not a
// direct entry (IsArchiveEntryName) deletes nothing and is reported as a failure.
ArchiveDeletion DeleteArchiveEntry(const QString& archiveDir, const QString& name);
