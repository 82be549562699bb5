#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace zk {

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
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
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

}  // namespace

bool fileNameLess(const QString& a, const QString& b)
{
    const int c = compareFolded(a, b);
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
    static const char* const kSystem[] = {"/boot", "/efi", "/usr",  "/var", "/opt",  "/srv",   "/tmp",   "/snap",
                                          "/etc",  "/proc", "/sys", "/dev", "/root", "/home",  "/bin",   "/sbin",
                                          "/lib",  "/lib32", "/lib64", "/libx32", "/recovery", "/swap"};
    for (const char* system : kSystem)
        if (isInside(root, QString::fromLatin1(system)))
            return false;
    // Under /run only the desktop's removable media.
    if (isInside(root, "/run") && !isInside(root, "/run/media"))
        return false;
    return !isInside(root, QDir::cleanPath(home));
}

QStringList customerVolumes(const QString& home)
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // A bind-mounted file is no volume.
        if (!QFileInfo(root).isDir() || roots.contains(root))
            continue;
        if (isCustomerVolume(root, volume.device(), home))
            roots << root;
    }
    sortFileNames(roots);
    return roots;
}

}  // namespace zk
