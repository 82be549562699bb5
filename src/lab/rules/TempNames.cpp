#include "lab/rules/TempNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// More numbers than any folder holds: a bound, so a file system that answers
// "exists" to everything cannot hang the caller.
constexpr int kMaxCounter = 100'000;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The entries of a folder by their case-folded names: names in Temp/ are
// compared regardless of case, as on Windows, so no two working files differ
// by case alone. Broken links are listed too (writing through one would land
// elsewhere).
QHash<QString, QString> folderEntries(const QString& folder)
{
    QHash<QString, QString> entries;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        entries.insert(name.toCaseFolded(), name);
    return entries;
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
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
    const QString digits = QStringLiteral("00000") + QString::number(index);
    return digits.right(5) + QLatin1Char('_') + PhotoBase(photoPath);
}

std::optional<WorkingNames> FindWorkingNames(const QString& tempDir, const QString& base, const QString& photoPath,
                                             bool convert, const std::function<bool(const QString&)>& holdsPhoto)
{
    if (base.isEmpty())
        return std::nullopt;
    const QString extension = convert ? QStringLiteral(".jpg") : fileNameOf(photoPath).right(4).toLower();
    const QString folder = tempDir.endsWith(QLatin1Char('/')) ? tempDir : tempDir + QLatin1Char('/');
    const QHash<QString, QString> entries = folderEntries(folder);
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        WorkingNames names;
        names.suffix = counter < 0 ? QString() : QString::number(counter);
        names.stem = base + names.suffix;
        names.description = folder + names.stem + QStringLiteral(".ftn");
        names.workingCopy = folder + names.stem + extension;
        if (entries.contains((names.stem + QStringLiteral(".ftn")).toCaseFolded()))
            continue;
        const auto copy = entries.constFind((names.stem + extension).toCaseFolded());
        if (copy != entries.cend()) {
            // Taken, unless it is the photo itself (then the photo is its own
            // working copy) or already a copy of it.
            const QString existing = folder + *copy;
            names.ownFile = sameFile(existing, photoPath);
            if (!names.ownFile && !(holdsPhoto && holdsPhoto(existing)))
                continue;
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
