#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

bool copyNoReplace(const QString& from, const QString& to)
{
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

}  // namespace zk
