/*
 * File-system helpers for the client. They open only regular files for reading, replace a file by
 * writing a temporary file beside it and renaming it, and look up and order names with case
 * folded. They also pick customer volumes from the mount table and copy without replacing.
 * readWholeFile and sameContent rest on openRegularFile.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <QStorageInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zk {
namespace {

QString errnoText(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// A descriptor open for reading on a regular file, or -1 (errno set).
int openRegularFd(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so a file swapped for a FIFO after the check above cannot
    // stop the open; the opened descriptor is checked once more.
    int fd = -1;
    // open is retried only while a signal interrupts it; any other failure returns -1 with errno
    // left by open.
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // fstat on the descriptor sees the file actually opened, so a FIFO or device that took the
    // path's place is closed and reported as EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Clearing O_NONBLOCK makes later reads ordinary blocking reads. If F_GETFL fails, the flag
    // stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool writeAll(int fd, const char* data, qsizetype size, int* error)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by n until all are written.
        // A zero return would never progress, so it counts as EIO.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path)
{
    const int fd = openRegularFd(path);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns fd once open succeeds. On failure the descriptor is
    // closed here instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

FileWrite writeFileChecked(const QString& path, const QByteArray& bytes)
{
    QString target = path;
    const QFileInfo info(path);
    // For a symbolic link, the temporary file and the rename go to the link's target, so the link
    // stays in place and points at the new content.
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    // Only an existing regular file is replaced, and a folder or device stops the write before
    // anything is created. A missing target is simply created.
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return {false, QStringLiteral("not a regular file: ") + target};

    // A new name beside the target; created exclusively, so the umask gives a
    // new file its usual permissions. Short whatever the target's length (at
    // most 21 bytes), so every name the file system takes can be written.
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray tempName;
    int fd = -1;
    // Up to 100 random names are tried. Only EEXIST or EINTR lead to another try; any other error
    // stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName =
            QFile::encodeName(folder + QStringLiteral("/.zk") +
                              QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp"));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0)
        return {false, errnoText("cannot create a temporary file", errno)};

    int error = 0;
    const char* failed = nullptr;
    // The replacement takes the old file's mode bits, set-id and sticky bits included, so the
    // rename keeps them; ownership is not copied.
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        error = errno;
        failed = "cannot set permissions";
    } else if (!writeAll(fd, bytes.constData(), bytes.size(), &error)) {
        failed = "cannot write";
    } else if (::fsync(fd) != 0) {
        error = errno;
        failed = "cannot flush to disk";
    }
    // close runs even after a failure, so the descriptor is always released. Its own error is
    // reported only when nothing failed earlier.
    if (::close(fd) != 0 && !failed) {
        error = errno;
        failed = "cannot close";
    }
    // rename swaps the target in one step, so readers see either the whole old file or the whole
    // new one. On any failure the temporary file is unlinked and the target is left as it was.
    if (!failed && ::rename(tempName.constData(), targetName.constData()) != 0) {
        error = errno;
        failed = "cannot rename";
    }
    if (failed) {
        ::unlink(tempName.constData());
        return {false, errnoText(failed, error)};
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, {}};
}

// Names are keyed by their case-folded form. When two names fold alike, the one listed later wins.
TakenNames::TakenNames(const QString& folder)
{
    // System: pipes, sockets, devices and dangling links are listed too.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        entries_.insert(name.toCaseFolded(), name);
}

QString TakenNames::entry(const QString& path) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only the part after the last slash is looked up. The result is the name as stored in the
    // folder, or an empty QString when none matches.
    return entries_.value(path.mid(slash + 1).toCaseFolded());
}

namespace {

int compareFolded(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t x = QChar::toUpper(char32_t(a[i].unicode()));
        const char32_t y = QChar::toUpper(char32_t(b[i].unicode()));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The added slash keeps "/bootcamp" from counting as inside "/boot".
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// A field of the mount table with the kernel's octal escapes (\040 for a
// space, \011, \012, \134) turned back into their bytes.
QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // "\040" gives 4·8 = 32, a space. A backslash not followed by three octal digits is
            // kept as it is.
            bytes += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}

} // namespace

bool fileNameLess(const QString& a, const QString& b)
{
    const int c = compareFolded(a, b);
    // Names that are equal once folded fall back to plain comparison, so "A.jpg" always sorts
    // before "a.jpg" and the order is total.
    return c != 0 ? c < 0 : a < b;
}

void sortFileNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), fileNameLess);
}

bool isCustomerVolume(const QString& rootPath, const QByteArray& device, const QString& home)
{
    // Only volumes mounted from a device; loop images are packages and snaps.
    if (!device.startsWith("/dev/") || device.startsWith("/dev/loop"))
        return false;
    const QString root = QDir::cleanPath(rootPath);
    if (root.isEmpty() || root == "/")
        return false;
    static const char* const kSystem[] = {"/boot", "/efi",   "/usr",   "/var",    "/opt",      "/srv",  "/tmp", "/snap",
                                          "/etc",  "/proc",  "/sys",   "/dev",    "/root",     "/home", "/bin", "/sbin",
                                          "/lib",  "/lib32", "/lib64", "/libx32", "/recovery", "/swap"};
    for (const char* system : kSystem)
        if (isInside(root, QString::fromLatin1(system)))
            return false;
    // Under /run only the desktop's removable media.
    if (isInside(root, "/run") && !isInside(root, "/run/media"))
        return false;
    // A volume at or below the cleaned home path is excluded as well.
    return !isInside(root, QDir::cleanPath(home));
}

QList<MountedVolume> customerMounts(const QByteArray& mountinfo, const QString& home)
{
    // ID parent major:minor root mount-point options [optional fields...] - type source super-options
    // A volume mounted over another hides it: the later line counts.
    QHash<QString, std::pair<QByteArray, QByteArray>> mounts; // mount point -> ID, source
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // "-" is searched from field 6 on, after the fixed fields. Lines without it, with too few
        // fields after it, or with an empty ID, such as the empty text after the final newline,
        // are skipped.
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash < 0 || fields.size() < dash + 3 || fields[0].isEmpty())
            continue;
        const QByteArray rawPath = unescapeMountField(fields[4]);
        const QString path = QFile::decodeName(rawPath);
        // Only absolute mount points whose decoded name encodes back to the same bytes are kept,
        // so each kept path can be reached again by name.
        if (rawPath.startsWith('/') && QFile::encodeName(path) == rawPath)
            mounts.insert(path, {fields[0], unescapeMountField(fields[dash + 2])});
    }
    QList<MountedVolume> customer;
    for (auto it = mounts.cbegin(); it != mounts.cend(); ++it)
        if (isCustomerVolume(it.key(), it->second, home))
            customer.append({it.key(), it->first});
    std::sort(customer.begin(), customer.end(),
              [](const MountedVolume& a, const MountedVolume& b) { return fileNameLess(a.path, b.path); });
    return customer;
}

std::optional<QString> readyVolumeName(const QString& root)
{
    const QStorageInfo volume(root);
    if (!volume.isValid() || !volume.isReady() || !QFileInfo(root).isDir())
        return std::nullopt;
    return volume.displayName();
}

bool copyNoReplace(const QString& from, const QString& to)
{
    // isSymLink catches a dangling link, which exists() misses because it follows links.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return QFile::copy(from, to);
}

bool linkOrCopyNoReplace(const QString& from, const QString& to)
{
    // A link never replaces a file: it fails with EEXIST instead. A symbolic
    // link is followed, so the copy is the photo and not the link.
    if (::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return copyNoReplace(from, to);
}

bool sameContent(const QString& a, const QString& b)
{
    QFile fa;
    QFile fb;
    // A file that cannot be opened as a regular file, or sizes that differ, never compare as the
    // same.
    if (!openRegularFile(fa, a) || !openRegularFile(fb, b) || fa.size() != fb.size())
        return false;
    struct stat sa {};
    struct stat sb {};
    if (::fstat(fa.handle(), &sa) == 0 && ::fstat(fb.handle(), &sb) == 0 && sa.st_dev == sb.st_dev &&
        sa.st_ino == sb.st_ino)
        return true;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk);
        if (x.isEmpty() || x != fb.read(kChunk))
            return false;
    }
    return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
}

void removeMatching(const QString& folder, const QString& pattern)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Name filters match case-insensitively unless told otherwise.
    const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (!dir.remove(name))
            qWarning("cannot delete %s", qPrintable(dir.filePath(name)));
}

} // namespace zk
