#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zk {

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);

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

// The mounted volumes a customer reads photos from, as root paths, in name order.
QStringList customerVolumes(const QString& home);

}  // namespace zk
