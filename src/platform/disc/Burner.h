#pragma once
// The disc burner: an ISO 9660 image with Joliet names built from files and
// written to a recorder. It knows files, images and drives, nothing of orders.
// Sizes are in 2048-byte blocks where the names say so, otherwise in bytes;
// speeds in kB/s.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace zk {

// Disc kinds as DiscType() reports them.
enum DiscKind {
    DiscNone = 0, // nothing identified (also an image file)
    DiscCdRom = 1,
    DiscCdR = 2,
    DiscCdRw = 3,
    DiscDvdRom = 4, // 4 and above: DVD kinds
    DiscDvdR = 5,
    DiscDvdRam = 6,
    DiscDvdRwRestricted = 7,
    DiscDvdRwSequential = 8,
    DiscDvdRw = 9,
    DiscDvdPlusRw = 10,
    DiscDvdPlusR = 11,
};

// How the image is labelled and written.
struct BurnSettings {
    bool UnderrunProtection = true;
    bool FinalizeDisc = false; // close the disc: no further sessions
    bool TestWrite = false;    // simulate the write
    bool PerformOPC = false;
    bool JolietFileSystem = true;
    QString IdVolume;
    QString IdPreparer;
    QString IdSystem;
    QString IdVolumeSet;
    QString IdPublisher;
    QString IdApplication;
    QDateTime DateCreation;
    QDateTime DateModification;
    QDateTime DateEffective;
    QDateTime DateExpiration;
    qint64 CacheSize = 8194048; // bytes between the image and the recorder
};

// Every call is made from the window thread. The write runs on a thread of
// the burning library; WriteDone arrives in the window thread when it ended.
// A call that fails returns false (or 0) and leaves its reason in LastError().
class Burner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Burner() override = default;

    BurnSettings settings;

    // Starts the device access; false when the burning library is unusable.
    virtual bool InitializeASPI() = 0;
    // The recorders, one identifier text each; empty when there is none.
    virtual QStringList Devices() = 0;
    // The following calls address this recorder.
    virtual bool SetDeviceID(const QString& id) = 0;
    virtual int DiscType() = 0;
    // The greatest write speed; 0 when the recorder does not tell.
    virtual int MaxWriteSpeed() = 0;
    // 0 asks for the greatest speed.
    virtual void SetWriteSpeed(int kBps) = 0;
    // The speed the recorder takes up for the one asked for last.
    virtual int CurrentWriteSpeed() = 0;
    virtual bool LockMedium(bool lock) = 0;
    virtual bool LoadMedium(bool eject) = 0;
    // Empties the image; it takes up to maxFiles files and maxFolders folders.
    virtual void ClearAll(int maxFiles, int maxFolders) = 0;
    // The recorder's buffer length in bytes (0 when unknown).
    virtual qint64 ReadBufferCapacity() = 0;
    // Adds a file to a folder of the image ("\" is the root) under its own
    // name; a name already there is refused unless `replace`.
    virtual bool InsertFile(const QString& folder, const QString& path, bool replace) = 0;
    // Lays out the image; GetImageSize is valid afterwards.
    virtual bool Prepare() = 0;
    virtual qint64 GetImageSize() = 0;
    virtual qint64 FreeBlocksOnDisc() = 0;
    // Starts writing the prepared image and returns at once.
    virtual bool BurnCD() = 0;
    // True from BurnCD until WriteDone.
    virtual bool Writing() const = 0;

    // Counters, read while writing.
    virtual int BufferProgress() = 0; // percent of the cache filled
    virtual bool Erasing() = 0;
    virtual qint64 DeviceBufferSize() = 0;
    virtual qint64 DeviceFreeBufferSize() = 0;
    virtual qint64 BytesWritten() = 0;
    virtual bool Busy() = 0; // the recorder is still at work

    virtual QString LastError() const = 0;

signals:
    // Writing ended: `error` is empty when the image was written well,
    // otherwise the recorder's reason.
    void WriteDone(const QString& error);
};

// The burner over libisofs and libburn. Its recorders are the optical drives
// found on the machine, preceded by an image-file recorder ("stdio:" + path)
// when ZENKAVO_DISC_IMAGE names a file: a burn then writes the image there.
std::unique_ptr<Burner> makeDiscBurner(QObject* parent = nullptr);

} // namespace zk
