#pragma once
// Names of an order's working files in Temp/ and of its folders in Archiwum/.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The photo's file name without its folder, less its last four characters:
// "IMG_1.jpg" gives "IMG_1", "x.jpeg" gives "x." (the dot stays). Empty for a
// name of four characters or fewer, which cannot name working files.
QString PhotoBase(const QString& photoPath);

// The disc stem of photo `index` of the order: the last five digits of the
// index with leading zeros, "_", and the photo's base ("00012_wakacje").
QString DiscStem(qint64 index, const QString& photoPath);

// The working files of one photo in Temp/: the order description file and
// the working copy (the converted JPEG, or a copy under the new name).
struct WorkingNames {
    QString stem;         // base + suffix: names both files
    QString suffix;       // "", "0", "1", ...
    QString description;  // temp folder + "/" + stem + ".ftn"
    QString workingCopy;  // temp folder + "/" + stem + ".jpg" when converted, else + the photo's
                          // last four characters in lower case; the photo's own path when ownFile
    bool ownFile = false; // the photo already is this working copy (nothing to copy)
    bool ready = false;   // the working copy already holds the photo: ownFile, or a copy
                          // that `holdsPhoto` recognised (nothing to write)
};

// The first suffix ("", then "0", "1", ...) for which neither the description
// file nor the working copy exists in the temp folder, unless that working copy
// is the photo's own file. So no photo's conversion or copy ever replaces a file
// that another photo of the order (or an edited copy) stands on. Names compare
// regardless of case, as on Windows.
// `convert`: the photo is turned into a JPEG (the working copy ends in ".jpg").
// `holdsPhoto`, when given, is asked about a working copy that exists and is
// not the photo's own file: when it answers yes, the copy already holds this
// photo (one an earlier burn left) and is taken as it is, not passed over.
// Empty when the base is empty.
std::optional<WorkingNames> FindWorkingNames(const QString& tempDir, const QString& base, const QString& photoPath,
                                             bool convert, const std::function<bool(const QString&)>& holdsPhoto = {});
// The same with the photo's own base (PhotoBase).
std::optional<WorkingNames> FindWorkingNames(const QString& tempDir, const QString& photoPath, bool convert);

// The name under which a photo's description file is kept beside it:
// PhotoBase + ".ftn".
QString DescriptionFileName(const QString& photoPath);

// The description file of an archived photo: its path with the last three
// characters replaced by "ftn" ("…/IMG_1.jpg" gives "…/IMG_1.ftn").
QString ArchivedDescriptionPath(const QString& photoPath);

// The folder of an archived order inside Archiwum/: the local time as
// "yyyy-mm-dd-hh-nn"; when that exists, the name + " " + n for the first n
// from 0 that does not. `exists` is asked about names inside Archiwum/.
// Empty only when 100,000 names are all taken.
std::optional<QString> ArchiveFolderName(const QDateTime& now, const std::function<bool(const QString&)>& exists);
