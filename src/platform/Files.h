#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QFile;

namespace zk {

// The whole content of a regular file; nullopt when it cannot be opened or
// read, or is not a regular file (a named pipe or a device is never waited on).
std::optional<QByteArray> readWholeFile(const QString& path);

// Opens `file` for reading on `path` only when it names a regular file. The
// open never blocks (a FIFO put in place of a photo is refused, not waited
// on); the type is checked again on the opened descriptor.
bool openRegularFile(QFile& file, const QString& path);

// The outcome of writeFileChecked; `error` says what went wrong.
struct FileWrite {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

// Makes `bytes` the whole content of `path`, or changes nothing. The bytes go
// to a new temporary file in the same folder; every write, the flush to the
// disk (fsync) and the close are checked, and only then is the temporary file
// renamed over `path`, so a reader sees the old file or the new one, never a
// missing or partial one. On any failure (a full disk, a file size limit, no
// permission) the temporary file is removed and the old file stays byte for
// byte. A file replaced keeps its permissions; a symbolic link is followed.
FileWrite writeFileChecked(const QString& path, const QByteArray& bytes);

// The names taken in one folder, for choosing the name of a new file there.
// Every entry counts, whatever it is: a file, a folder, a pipe, a symbolic link
// (a dangling one too: writing through it would create its target elsewhere).
// Names compare regardless of case, as on the old platform, so no two files
// the client makes there differ by case alone. The folder is read once, when
// this is made; a folder that cannot be read has no names taken.
class TakenNames {
public:
    explicit TakenNames(const QString& folder);
    // Whether the file name of `path` (its folder aside) is taken.
    bool operator()(const QString& path) const { return !entry(path).isEmpty(); }
    // The entry that takes the file name of `path`, as it is spelt in the
    // folder; empty when the name is free.
    QString entry(const QString& path) const;

private:
    QHash<QString, QString> entries_; // case-folded name -> the name
};

// The order in which the old platform's file system returned the names of a
// folder: code unit by code unit after folding each to upper case, so
// "DSCF0001.JPG" comes before "DSC_0001.JPG". Names equal but for case keep an
// order of their own (ordinal), so a listing never depends on the disk.
bool fileNameLess(const QString& a, const QString& b);
void sortFileNames(QStringList& names);

// Whether a mounted volume is one a customer reads photos from: a memory card,
// a USB drive or another disk mounted from a device, not the system's own
// mounts (the root, /boot, /usr, /var, ...), not a pseudo or network file
// system, not a loop image, and not inside the home folder (shown there).
bool isCustomerVolume(const QString& rootPath, const QByteArray& device, const QString& home);

// A volume as the kernel's mount table names it.
struct MountedVolume {
    QString path;  // where it is mounted
    QByteArray id; // the table's mount ID: another volume mounted at the same path has another
    bool operator==(const MountedVolume&) const = default;
};

// The volumes of a mount table (the text of /proc/self/mountinfo) that may be
// a customer's (isCustomerVolume), by source device and mount point alone, in
// name order. Where volumes are mounted over each other the last one counts.
// It touches no mounted file system, so a stalled network share cannot hold it
// up. A line it cannot read and a mount point that is not UTF-8 are left out.
QList<MountedVolume> customerMounts(const QByteArray& mountinfo, const QString& home);

// The display name of the volume mounted at `root` when it answers and is a
// folder (a bind-mounted file is no volume); nullopt otherwise. It asks the
// volume's file system, so it blocks for as long as that stalls.
std::optional<QString> readyVolumeName(const QString& root);

// Copies a file so that the copy is complete or absent (QFile::copy writes a
// temporary file and renames it); never replaces a file or a link. False when
// `to` exists or the copy failed.
bool copyNoReplace(const QString& from, const QString& to);

// The same, but where both paths lie on one file system the copy is a hard
// link to the same content: no bytes are copied. False when `to` exists or
// neither worked.
bool linkOrCopyNoReplace(const QString& from, const QString& to);

// Whether both name regular files holding the same bytes (one file under two
// names, a link, included).
bool sameContent(const QString& a, const QString& b);

// Deletes the files of `folder` whose names match `pattern` ("*.ftn"),
// regardless of case, hidden ones included.
void removeMatching(const QString& folder, const QString& pattern);

} // namespace zk
