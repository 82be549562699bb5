/*
 * Turns a calendar or card format into its template folder, lists and finds the template pictures
 * there, and names the composed photo's file and caption. TemplateFolder joins a format only after
 * SafeTemplatePart accepts it. ComposedFileName probes numbered names through the caller's exists
 * callback and reads no folder itself.
 */
#include "compose/rules/ComposeTemplates.h"

#include "order/rules/Captions.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// The name without its folder. A backslash is part of a file's name here, so a
// template name holding one is refused rather than cut.
QString withoutFolder(const QString& file)
{
    // lastIndexOf gives -1 when there is no slash, so mid starts at 0 and the whole name is kept.
    return file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
}

// Drops the last four characters, whatever they are; the max keeps the count from going negative,
// so a name of four characters or fewer gives an empty string.
QString lessLastFour(const QString& name)
{
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

} // namespace

QString TemplateFolderName(bool cardsMode)
{
    return cardsMode ? QStringLiteral("Kartki") : QStringLiteral("Kalendarze");
}

QString ProductWord(bool cardsMode)
{
    return cardsMode ? QStringLiteral("KARTKA") : QStringLiteral("KALEND");
}

bool SafeTemplatePart(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char(':')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

QString TemplateName(const QString& file)
{
    return lessLastFour(withoutFolder(file));
}

std::optional<QString> TemplateFolder(const QString& programFolder, bool cardsMode, const QString& format)
{
    if (!SafeTemplatePart(format))
        return std::nullopt;
    return programFolder + QLatin1Char('/') + TemplateFolderName(cardsMode) + QLatin1Char('/') + format;
}

QStringList TemplateFileNames(const QStringList& fileNames)
{
    QStringList templates;
    for (const QString& name : fileNames)
        if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
            !name.endsWith(QLatin1String("_maska.jpg"), Qt::CaseInsensitive))
            templates << name;
    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names compare by Polish collation with case ignored; stable_sort keeps the listing's own
    // order for names the collator rates equal, such as two that differ only in case.
    std::stable_sort(templates.begin(), templates.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return templates;
}

std::optional<QString> FindFileNoCase(const QStringList& fileNames, const QString& wanted)
{
    // The exact match is looked for first so that, of two entries differing only in case, it beats
    // whichever comes first in the list.
    if (fileNames.contains(wanted))
        return wanted;
    for (const QString& name : fileNames)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

QString ComposedCaption(bool cardsMode, const QString& format, int surfaceIndex)
{
    return ProductWord(cardsMode) + format + SurfaceWord(surfaceIndex);
}

std::optional<QString> ComposedFileName(const QString& tempDir, const QString& photoFile,
                                        const std::function<bool(const QString&)>& exists)
{
    const QString stem = lessLastFour(withoutFolder(photoFile));
    // Example: photoFile "/a/lato.jpg" and tempDir "/t" try "/t/lato0.jpg", then "/t/lato1.jpg",
    // until exists says no.
    for (int n = 0; n < 100000; ++n) {
        const QString path = tempDir + QLatin1Char('/') + stem + QString::number(n) + QStringLiteral(".jpg");
        if (!exists(path))
            return path;
    }
    return std::nullopt;
}
