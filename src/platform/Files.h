#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace zk {

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

// Copies a file so that the copy is complete or absent (QFile::copy writes a
// temporary file and renames it); never replaces a file or a link. False when
// `to` exists or the copy failed.
bool copyNoReplace(const QString& from, const QString& to);

// The same, but where both paths lie on one file system the copy is a hard
// link to the same content: no bytes are copied. False when `to` exists or
// neither worked.
bool linkOrCopyNoReplace(const QString& from, const QString& to);

// Deletes the files of `folder` whose names match `pattern` ("*.ftn"),
// regardless of case, hidden ones included.
void removeMatching(const QString& folder, const QString& pattern);

}  // namespace zk
