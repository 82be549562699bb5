#pragma once
// Template files of the calendar and card composer, and the names and
// captions it gives the composed photo.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The folder of the templates beside the program: "Kartki" for cards,
// "Kalendarze" for calendars.
QString TemplateFolderName(bool cardsMode);
// The product word of the caption: "KARTKA" or "KALEND".
QString ProductWord(bool cardsMode);

// A format or template name that stays inside its folder: not empty,
// holding no "/", "\" or "..", and not starting with ":" (Qt reads such a
// name as one of the program's built-in resources).
bool SafeTemplatePart(const QString& name);

// The template's name from its file: without the folder, less the last four
// characters ("/x/Zima.jpg" gives "Zima").
QString TemplateName(const QString& file);

// The folder of a format's templates: programFolder + "/" + the kind's folder
// + "/" + format. Nullopt when the format would leave its folder.
std::optional<QString> TemplateFolder(const QString& programFolder, bool cardsMode, const QString& format);

// The templates among the file names of a format's folder: the ".jpg" files
// that are not masks ("_maska.jpg"), extensions in any case, in name order
// regardless of case.
QStringList TemplateFileNames(const QStringList& fileNames);

// The entry of `fileNames` equal to `wanted` regardless of case, as the
// old platform's file system found files; an exact match wins.
std::optional<QString> FindFileNoCase(const QStringList& fileNames, const QString& wanted);

// The names of a template's picture and mask in its folder.
inline QString TemplatePictureName(const QString& name)
{
    return name + QStringLiteral(".jpg");
}
inline QString TemplateMaskName(const QString& name)
{
    return name + QStringLiteral("_maska.jpg");
}

// The caption of a composed photo: the product word, the format and the
// surface word with no blank between word and format ("KALEND20x30 matowy").
QString ComposedCaption(bool cardsMode, const QString& format, int surfaceIndex);

// The file of a composition in the temp folder: tempDir + "/" + stem + n +
// ".jpg", stem the photo's file name without folder less its last four
// characters, n the first number from 0 for which `exists` says no. Nullopt
// when 100,000 numbers are all taken.
std::optional<QString> ComposedFileName(const QString& tempDir, const QString& photoFile,
                                        const std::function<bool(const QString&)>& exists);
