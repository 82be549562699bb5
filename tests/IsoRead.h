#pragma once
// Reads a disc image back with libisofs: the volume's labels and dates and
// the root folder's files by their Joliet names.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace zk::test {

struct IsoVolume {
    QString volumeId;
    QString publisherId;
    QString preparerId;
    QString systemId;
    QString volumeSetId;
    QString applicationId;
    QString creationTime;            // "YYYYMMDDhhmmsscc" as stored, time zone byte dropped
    QMap<QString, QByteArray> files; // root folder: name -> content
    int folders = 0;                 // folders in the root
};

// Nullopt when the file is no readable image.
std::optional<IsoVolume> readIso(const QString& path);

} // namespace zk::test
