#pragma once
// A burner without a recorder for the disc window's tests: it records the
// calls, reports the recorder and disc it is told to, and ends a write when
// the test says so (finish), as the real one does from its own thread.
#include "platform/disc/Burner.h"

#include <QFileInfo>
#include <QStringList>

#include <map>
#include <optional>

namespace zk::test {

class FakeBurner : public zk::Burner {
public:
    // What the recorder reports.
    QStringList devices{"stdio:/fake/disc.iso"};
    int discType = DiscCdR;
    int maxSpeed = 8448;
    std::map<int, int> takesUp; // asked speed -> taken-up speed; missing: as asked
    qint64 freeBlocks = 1'000'000;
    std::optional<qint64> freeBeyondImage; // when set, the free blocks are the image's plus this
    qint64 bufferCapacity = 2'097'152;
    bool busy = false;
    // Failures to report.
    bool failPrepare = false;
    bool failBurn = false;

    // What the window did.
    QStringList calls;
    QStringList inserted; // paths, in order of InsertFile
    QString deviceId;
    int speed = -1;
    bool locked = false;
    bool writing = false;
    qint64 bytesWritten = 0;

    // Ends the running write, well (empty error) or not.
    void finish(const QString& error = {})
    {
        writing = false;
        bytesWritten = error.isEmpty() ? imageBlocks() * 2048 : 0;
        emit WriteDone(error);
    }

    qint64 imageBlocks() const
    {
        qint64 bytes = 0;
        for (const QString& p : inserted)
            bytes += (QFileInfo(p).size() + 2047) / 2048 * 2048;
        return bytes / 2048 + 20; // the file system's own blocks
    }

    bool InitializeASPI() override { return note("InitializeASPI"); }
    QStringList Devices() override
    {
        note("Devices");
        return devices;
    }
    bool SetDeviceID(const QString& id) override
    {
        deviceId = id;
        return note("SetDeviceID " + id);
    }
    int DiscType() override { return discType; }
    int MaxWriteSpeed() override { return maxSpeed; }
    void SetWriteSpeed(int kBps) override { speed = kBps; }
    int CurrentWriteSpeed() override
    {
        const auto it = takesUp.find(speed);
        return it == takesUp.end() ? speed : it->second;
    }
    bool LockMedium(bool lock) override
    {
        locked = lock;
        return note(lock ? "LockMedium true" : "LockMedium false");
    }
    bool LoadMedium(bool eject) override { return note(eject ? "LoadMedium true" : "LoadMedium false"); }
    void ClearAll(int maxFiles, int maxFolders) override
    {
        inserted.clear();
        prepared_ = false;
        note(QStringLiteral("ClearAll %1 %2").arg(maxFiles).arg(maxFolders));
    }
    qint64 ReadBufferCapacity() override { return bufferCapacity; }
    bool InsertFile(const QString& folder, const QString& path, bool replace) override
    {
        if (folder != "\\" || replace || !QFileInfo(path).isFile()) {
            error_ = "cannot insert " + path;
            return false;
        }
        inserted << path;
        return true;
    }
    bool Prepare() override
    {
        note("Prepare");
        if (failPrepare) {
            error_ = "the image cannot be laid out";
            return false;
        }
        prepared_ = true;
        return true;
    }
    qint64 GetImageSize() override { return prepared_ ? imageBlocks() : 0; }
    qint64 FreeBlocksOnDisc() override { return freeBeyondImage ? imageBlocks() + *freeBeyondImage : freeBlocks; }
    bool BurnCD() override
    {
        note("BurnCD");
        if (failBurn || !prepared_) {
            error_ = "the recorder refused the write";
            return false;
        }
        writing = true;
        bytesWritten = 0;
        return true;
    }
    bool Writing() const override { return writing; }
    int BufferProgress() override { return writing ? 75 : 0; }
    bool Erasing() override { return false; }
    qint64 DeviceBufferSize() override { return writing ? bufferCapacity : 0; }
    qint64 DeviceFreeBufferSize() override { return writing ? bufferCapacity / 4 : 0; }
    qint64 BytesWritten() override { return bytesWritten; }
    bool Busy() override { return busy; }
    QString LastError() const override { return error_; }

private:
    bool note(const QString& call)
    {
        calls << call;
        return true;
    }

    bool prepared_ = false;
    QString error_;
};

} // namespace zk::test
