/*
 * Reads and edits the archive on disk. An archived photo's description file gives its paper, its
 * WYMUS value and its format and copies captions, and ApplyArchivedPhoto turns these into order
 * settings. An order folder's .jpg files are listed in the order SortOrder gives. A single entry
 * of the archive folder is deleted, files and links directly and a folder one level deep, and each
 * removal that fails is recorded.
 */
#include "disc/rules/Archive.h"

#include "lab/rules/OrderDescription.h"
#include "lab/rules/TempNames.h"
#include "order/rules/Captions.h"
#include "platform/Files.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An entry as it is, links not followed: a dangling link exists too.
bool entryExists(const QFileInfo& info)
{
    return info.isSymLink() || info.exists();
}

} // namespace

ArchivedPhotoReading ReadArchivedPhoto(const std::optional<QByteArray>& descriptionBytes)
{
    ArchivedPhotoReading out;
    // A missing or empty description gives the default captions and leaves described false, so
    // ApplyArchivedPhoto changes nothing.
    if (!descriptionBytes || descriptionBytes->isEmpty()) {
        out.FormatCaption = kArchiveDefaultFormat;
        out.CopiesCaption = kArchiveDefaultCopies;
        return out;
    }
    const OrderDescriptionText text = ReadOrderDescription(*descriptionBytes);
    out.described = true;
    out.paper = text.value(QStringLiteral("PAPIER"));
    out.wymus = text.value(QStringLiteral("WYMUS"));
    out.FormatCaption = text.value(QStringLiteral("FORMAT"));
    const QString grad = text.value(QStringLiteral("GRAD"));
    // The first surface whose description word equals GRAD appends its word to the format caption.
    // Without a match the caption stays as FORMAT gave it.
    for (int surface : {SurfaceMatt, SurfaceGloss, SurfaceMetallic, SurfaceSilk}) {
        if (grad == SurfaceDescriptionWord(surface)) {
            out.FormatCaption += SurfaceWord(surface);
            break;
        }
    }
    out.CopiesCaption = kCopiesPrefix + text.value(QStringLiteral("KOPIE"));
    return out;
}

ArchivedPhotoReading ReadArchivedPhotoFile(const QString& photoPath)
{
    // A path shorter than three characters is read as having no description.
    if (photoPath.size() < 3)
        return ReadArchivedPhoto(std::nullopt);
    return ReadArchivedPhoto(zk::readWholeFile(ArchivedDescriptionPath(photoPath)));
}

ArchiveOrderSettings ApplyArchivedPhoto(ArchiveOrderSettings current, const ArchivedPhotoReading& photo)
{
    if (!photo.described)
        return current;
    // An unrecognised paper keeps the current PaperCode.
    if (photo.paper == QLatin1String("AGFA"))
        current.PaperCode = PaperAgfa;
    else if (photo.paper == QLatin1String("Kodak"))
        current.PaperCode = PaperKodak;
    else if (photo.paper == QLatin1String("Theta"))
        current.PaperCode = PaperTheta;
    // WYMUS "0" or text that is not a number gives 0, but WymusBox is still on whenever the
    // resulting paper is Theta, including a Theta kept from the current settings.
    current.WymusBox = zk::StrToIntDef(photo.wymus, 0) != 0 || current.PaperCode == PaperTheta;
    return current;
}

QStringList ArchivedOrderPhotos(const QString& orderFolder)
{
    const QDir dir(orderFolder);
    QStringList names;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : entries) {
        // Directories are dropped even if their name ends in .jpg, and ".JPG" matches too. The
        // NoSort listing is put in order by SortOrder's indices.
        if (info.isFile() && info.fileName().endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            names << info.fileName();
    }
    QStringList paths;
    for (int i : SortOrder(names))
        paths << dir.filePath(names[i]);
    return paths;
}

bool IsArchiveEntryName(const QString& name)
{
    // Accepts only a single name inside the folder: no dot entries, no separators, no NUL.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

ArchiveDeletion DeleteArchiveEntry(const QString& archiveDir, const QString& name)
{
    ArchiveDeletion out;
    const QString path = QDir(archiveDir).filePath(name);
    if (!IsArchiveEntryName(name)) {
        // A rejected name is listed as a failure and is not reported as gone.
        out.failures << path;
        return out;
    }
    const QFileInfo entry(path);
    if (!entryExists(entry)) {
        // An entry that is already missing counts as deleted, with no failures.
        out.gone = true;
        return out;
    }
    if (entry.isSymLink() || !entry.isDir()) {
        // A file, or a link to anything: the link goes, never what it points at.
        if (!QFile::remove(path))
            out.failures << path;
    } else {
        const QDir folder(path);
        const QFileInfoList inside =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& item : inside) {
            const QString itemPath = item.filePath();
            const bool removed =
                (item.isDir() && !item.isSymLink()) ? folder.rmdir(item.fileName()) : QFile::remove(itemPath);
            if (!removed)
                out.failures << itemPath;
        }
        // The folder itself is listed only when none of its items failed, so one cause gives one
        // failure.
        if (!QDir(archiveDir).rmdir(name) && out.failures.isEmpty())
            out.failures << path;
    }
    // Checked again on disk, so gone reflects what is left after the removals.
    out.gone = !entryExists(QFileInfo(path));
    return out;
}
