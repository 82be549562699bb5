#pragma once
// Reads a disc image back with libisofs: the volume's labels and dates, the
// root folder's files by their Joliet names, and the dates of the directory
// records of both trees.
#include <QByteArray>
#include <QDateTime>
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
    // The recording dates of the directory records: the root folder's ("")
    // and each file's, by Joliet name and by ISO 9660 name.
    QMap<QString, QDateTime> jolietTimes;
    QMap<QString, QDateTime> isoTimes;
};

// Nullopt when the file is no readable image.
std::optional<IsoVolume> readIso(const QString& path);

} // namespace zk::test
