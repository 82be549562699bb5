/*
 * Derives the names of one photo's working files in the temp folder and of an archived order's
 * folder. PhotoBase feeds DiscStem, DescriptionFileName and the short form of FindWorkingNames.
 * FindWorkingNames reads the folder's entries once through zk::TakenNames, then tries suffixes in
 * turn until a pair of names is free or already holds the photo. Both searches stop at kMaxCounter
 * and then give nullopt.
 */
#include "lab/rules/TempNames.h"

#include "platform/Files.h"

#include <QFileInfo>

namespace {

// More numbers than any folder holds: a bound, so a file system that answers
// "exists" to everything cannot hang the caller.
constexpr int kMaxCounter = 100'000;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A path that does not exist has an empty canonical path, so two missing files never count as
    // the same file.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString PhotoBase(const QString& photoPath)
{
    const QString name = fileNameOf(photoPath);
    return name.size() > 4 ? name.chopped(4) : QString();
}

QString DiscStem(qint64 index, const QString& photoPath)
{
    // The index is padded before it is cut: 12 gives "0000012", whose last five characters are
    // "00012", and 123456 gives "23456".
    const QString digits = QStringLiteral("00000") + QString::number(index);
    return digits.right(5) + QLatin1Char('_') + PhotoBase(photoPath);
}

std::optional<WorkingNames> FindWorkingNames(const QString& tempDir, const QString& base, const QString& photoPath,
                                             bool convert, const std::function<bool(const QString&)>& holdsPhoto)
{
    if (base.isEmpty())
        return std::nullopt;
    // Without conversion the extension is the photo's last four characters in lower case, so
    // "A.JPG" gets a ".jpg" working copy.
    const QString extension = convert ? QStringLiteral(".jpg") : fileNameOf(photoPath).right(4).toLower();
    const QString folder = tempDir.endsWith(QLatin1Char('/')) ? tempDir : tempDir + QLatin1Char('/');
    // Every entry counts, regardless of case, dangling links included.
    const zk::TakenNames taken(folder);
    // Counter -1 stands for the empty suffix, so the bare base is tried before "0".
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        WorkingNames names;
        names.suffix = counter < 0 ? QString() : QString::number(counter);
        names.stem = base + names.suffix;
        names.description = folder + names.stem + QStringLiteral(".ftn");
        names.workingCopy = folder + names.stem + extension;
        // A description file of that name blocks the suffix even when the working copy there would
        // be usable.
        if (taken(names.description))
            continue;
        const QString copy = taken.entry(names.workingCopy);
        if (!copy.isEmpty()) {
            // Taken, unless it is the photo itself (then the photo is its own
            // working copy) or already a copy of it.
            const QString existing = folder + copy;
            names.ownFile = sameFile(existing, photoPath);
            if (!names.ownFile && !(holdsPhoto && holdsPhoto(existing)))
                continue;
            // The entry's name as it is on disk replaces the built name, which may differ from it
            // in letter case.
            names.workingCopy = existing;
            names.ready = true;
        }
        return names;
    }
    return std::nullopt;
}

std::optional<WorkingNames> FindWorkingNames(const QString& tempDir, const QString& photoPath, bool convert)
{
    return FindWorkingNames(tempDir, PhotoBase(photoPath), photoPath, convert);
}

QString DescriptionFileName(const QString& photoPath)
{
    return PhotoBase(photoPath) + QStringLiteral(".ftn");
}

QString ArchivedDescriptionPath(const QString& photoPath)
{
    return photoPath.chopped(qMin<qsizetype>(3, photoPath.size())) + QStringLiteral("ftn");
}

std::optional<QString> ArchiveFolderName(const QDateTime& now, const std::function<bool(const QString&)>& exists)
{
    const QString name = now.toString(QStringLiteral("yyyy-MM-dd-HH-mm"));
    if (!exists(name))
        return name;
    for (int n = 0; n < kMaxCounter; ++n) {
        const QString numbered = name + QLatin1Char(' ') + QString::number(n);
        if (!exists(numbered))
            return numbered;
    }
    return std::nullopt;
}
