/*
 * Builds an ISO 9660 image with libisofs and writes it with libburn behind the Burner interface.
 * ClearAll starts an image holding only a root folder, InsertFile adds files to it, and Prepare
 * turns it into a libisofs burn source. That source is wrapped so it is cancelled at most once,
 * and BurnCD hands it to libburn's write thread. A 50 ms timer then polls the drive until it is
 * idle, frees the write's objects and emits WriteDone. The drive is grabbed lazily on the address
 * chosen with SetDeviceID; while writing_ is set, releasing the drive, dropping the source and
 * rescanning devices all do nothing.
 */
#include "platform/disc/Burner.h"

// libisofs declares a burn_source of its own; libburn's lives in namespace burn.
#include <cstdint>
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace zk {
namespace {

// One data sector. Byte counts from the libraries are divided by it and the drive's sector counter
// is multiplied by it.
constexpr qint64 kBlock = 2048;
// WriteDone reaches the window thread at most about this long after the drive goes idle.
constexpr int kPollMs = 50;
// How long the end of the program waits for a cancelled write to stop.
constexpr int kCancelWaitMs = 60'000;
// Prefix of the image-file recorder's address. BurnCD recognises such an address by it and empties
// the file before writing.
const QString kStdio = QStringLiteral("stdio:");

// Both libraries are initialised at most once per process. A failure is remembered too, so later
// calls return false without retrying.
bool librariesReady()
{
    static const bool ready = [] {
        if (iso_init() < 0)
            return false;
        // Names of local files and of the image are UTF-8; without this
        // libisofs takes the C locale's charset and mangles Joliet names.
        iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
        // If libisofs started but libburn did not, `ready` stays false for good and every burner
        // call that needs the libraries fails.
        if (!burn::burn_initialize())
            return false;
        // Reasons are queued for the burner to read; nothing is printed.
        burn::burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                       const_cast<char*>("zenkavo: "));
        return true;
    }();
    return ready;
}

// Both libraries are given UTF-8 text, matching the charset set above.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// An unset date in BurnSettings becomes 0 rather than whatever an invalid QDateTime would convert
// to.
time_t timeOf(const QDateTime& t)
{
    return t.isValid() ? time_t(t.toSecsSinceEpoch()) : time_t(0);
}

// Maps the profile number reported by burn_disc_get_profile onto DiscKind. Several numbers can
// share one kind, and a number not listed falls through to the range check and then to DiscNone.
int kindOfProfile(int profile)
{
    switch (profile) {
    case 0x08:
        return DiscCdRom;
    case 0x09:
        return DiscCdR;
    case 0x0a:
        return DiscCdRw;
    case 0x10:
        return DiscDvdRom;
    case 0x11:
    case 0x15:
        return DiscDvdR;
    case 0x12:
        return DiscDvdRam;
    case 0x13:
        return DiscDvdRwRestricted;
    case 0x14:
        return DiscDvdRwSequential;
    case 0x1a:
        return DiscDvdPlusRw;
    case 0x1b:
    case 0x2b:
        return DiscDvdPlusR;
    default:
        break;
    }
    // Blu-ray media are written like the fastest DVD kinds.
    if (profile >= 0x40 && profile <= 0x43)
        return DiscDvdPlusR;
    return DiscNone; // empty drive, unknown medium, image file
}

// The first queued reason of severity SORRY or worse, with the system's
// text for its error number; the queue is emptied.
QString takeReason()
{
    QString reason;
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    while (burn::burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) > 0) {
        // Once the first reason is kept, the loop still reads the remaining messages so the queue
        // ends empty, but it drops them. This keeps a later call from seeing stale reasons.
        if (!reason.isEmpty())
            continue;
        reason = QString::fromLocal8Bit(text).trimmed();
        // When the message carries an error number, the system's text for it is appended in
        // parentheses.
        if (osErrno != 0)
            reason += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(osErrno)) + QLatin1Char(')');
    }
    return reason;
}

// The image generator of libisofs as libburn reads it, cancelled at most
// once. libburn's write thread cancels its source when a write ends early,
// and the burner cancels it when it goes during a write; libisofs's cancel
// waits for its generator thread, and a second cancel would wait for that
// thread again after it ended, for ever. Here the first cancel goes through,
// and any other waits until it is done and returns.
struct CancelOnce {
    // Set once by wrap and released only in freeData.
    burn::burn_source* image = nullptr; // libisofs's source, one reference held
    // Serialises cancels coming from libburn's write thread and from the window thread.
    std::mutex mutex;
    bool cancelled = false;

    // `data` always points to the CancelOnce that wrap allocated for this wrapper.
    static CancelOnce& of(burn::burn_source* s) { return *static_cast<CancelOnce*>(s->data); }

    // Forwards to whichever read entry the inner source fills in: `read` when set, otherwise
    // `read_xt`.
    static int read(burn::burn_source* s, unsigned char* buffer, int size)
    {
        burn::burn_source* image = of(s).image;
        return image->read ? image->read(image, buffer, size) : image->read_xt(image, buffer, size);
    }
    static off_t getSize(burn::burn_source* s) { return of(s).image->get_size(of(s).image); }
    static int setSize(burn::burn_source* s, off_t size)
    {
        burn::burn_source* image = of(s).image;
        // An inner source without set_size is reported as accepting the size, with 0.
        return image->set_size ? image->set_size(image, size) : 0;
    }
    static int cancel(burn::burn_source* s)
    {
        CancelOnce& once = of(s);
        // A second cancel blocks here until the first one has returned. It then sees `cancelled`
        // and returns 1 without touching the generator.
        const std::lock_guard<std::mutex> lock(once.mutex);
        if (once.cancelled || !once.image->cancel)
            return 1;
        once.cancelled = true;
        return once.image->cancel(once.image);
    }
    // Called by libburn when the wrapper's last reference goes. It drops the reference to the
    // generator, then the CancelOnce itself.
    static void freeData(burn::burn_source* s)
    {
        CancelOnce* once = &of(s);
        burn::burn_source_free(once->image);
        delete once;
    }

    // Takes over the reference to `image`; the source is libburn's to free.
    static burn::burn_source* wrap(burn::burn_source* image)
    {
        // burn_source_free() releases the structure with free().
        auto* s = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
        // On allocation failure the reference that was taken over is released here. Prepare
        // therefore only clears generator_ and never frees it again.
        if (!s) {
            burn::burn_source_free(image);
            return nullptr;
        }
        // This one reference is the one source_ holds.
        s->refcount = 1;
        s->version = 1;
        // Only read_xt is set: the same choice CancelOnce::read makes when it looks at the inner
        // source.
        s->read = nullptr;
        s->read_xt = &CancelOnce::read;
        s->get_size = &CancelOnce::getSize;
        s->set_size = &CancelOnce::setSize;
        s->free_data = &CancelOnce::freeData;
        s->cancel = &CancelOnce::cancel;
        auto* once = new CancelOnce;
        once->image = image;
        s->data = once;
        return s;
    }
};

// Holds at most one grabbed drive, one image under construction, one prepared source and one
// write's disc, session, track and options at a time.
class DiscBurner final : public Burner {
public:
    // The timer runs only from BurnCD until endWrite stops it.
    explicit DiscBurner(QObject* parent) : Burner(parent)
    {
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { pollWrite(); });
    }

    ~DiscBurner() override
    {
        if (writing_ && drive_) {
            // Never leave libburn's thread running into the end of the program.
            burn::burn_drive_cancel(drive_);
            // libburn looks at the cancel between its reads: end the image's
            // generator too, so that the next read ends the write. Whichever
            // of the two cancels it first, it is cancelled once.
            if (source_ && source_->cancel)
                source_->cancel(source_);
            // Polls in 10 ms steps and stops as soon as the drive reports idle. It gives up after
            // kCancelWaitMs, that is 6000 steps.
            for (int waited = 0; waited < kCancelWaitMs && status() != burn::BURN_DRIVE_IDLE; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // endWrite clears writing_, so dropSource and release below can do their work.
            // takeReason then discards the messages the cancel produced.
            endWrite();
            takeReason();
        }
        dropSource();
        dropImage();
        release();
    }

    // Touches no device; it only reports whether the libraries started.
    bool InitializeASPI() override
    {
        if (librariesReady())
            return true;
        error_ = QStringLiteral("the burning library did not start");
        return false;
    }

    QStringList Devices() override
    {
        if (!librariesReady())
            return {};
        // During a write the last list is returned unchanged, since a rescan would go through
        // release and the drive list.
        if (!writing_) {
            devices_.clear();
            const QString image = qEnvironmentVariable("ZENKAVO_DISC_IMAGE");
            if (!image.isEmpty()) {
                const QFileInfo file(image);
                // The image recorder comes first in the list. It is listed only when the variable
                // names something that is not a folder and whose folder exists; the file itself
                // may not exist yet.
                if (!file.isDir() && file.absoluteDir().exists()) {
                    const QString id = kStdio + file.absoluteFilePath();
                    // For the image recorder the id and the libburn address are the same text.
                    devices_.append({id, utf8(id)});
                }
            }
            scanDrives();
        }
        QStringList ids;
        for (const Device& d : devices_)
            ids << d.id;
        return ids;
    }

    // The id must come from the last Devices() list. Choosing a different address releases the old
    // drive first; the same address keeps the drive already grabbed.
    bool SetDeviceID(const QString& id) override
    {
        if (writing_)
            return fail(QStringLiteral("a write is running"));
        for (const Device& d : devices_) {
            if (d.id != id)
                continue;
            if (d.address != address_) {
                release();
                address_ = d.address;
            }
            // Grabbing at once means a recorder that cannot be opened is reported here, not at the
            // first later call.
            return grab();
        }
        return fail(QStringLiteral("no recorder ") + id);
    }

    int DiscType() override
    {
        if (!grab())
            return DiscNone;
        int profile = 0;
        char name[80] = {};
        if (burn::burn_disc_get_profile(drive_, &profile, name) <= 0)
            return DiscNone;
        return kindOfProfile(profile);
    }

    // A negative speed from libburn is reported as 0, meaning the recorder does not tell.
    int MaxWriteSpeed() override { return grab() ? std::max(0, burn::burn_drive_get_write_speed(drive_)) : 0; }

    // The speed is only stored here; BurnCD applies it. A negative request counts as 0, the
    // greatest speed.
    void SetWriteSpeed(int kBps) override { speed_ = std::max(0, kBps); }

    // With no speed asked it returns the maximum. Otherwise it takes libburn's best matching speed
    // descriptor, and without one clamps to the maximum. For example, asking 9000 with a maximum
    // of 5540 and no descriptor gives 5540.
    int CurrentWriteSpeed() override
    {
        if (!grab())
            return 0;
        const int max = MaxWriteSpeed();
        if (speed_ == 0)
            return max;
        burn::burn_speed_descriptor* best = nullptr;
        if (burn::burn_drive_get_best_speed(drive_, speed_, &best, 0) > 0 && best)
            return best->write_speed;
        return max > 0 ? std::min(speed_, max) : speed_;
    }

    bool LockMedium(bool lock) override
    {
        // A grabbed drive keeps its tray locked; releasing it unlocks.
        if (lock)
            return grab();
        // During a write an unlock is ignored but still reports success, because the drive must
        // stay grabbed.
        if (!writing_)
            release();
        return true;
    }

    // Closing the tray is just a grab. An eject releases the drive with its eject flag and forgets
    // it, so the next call grabs it afresh; with no drive grabbed nothing is ejected.
    bool LoadMedium(bool eject) override
    {
        if (!eject)
            return grab(); // grabbing closes the tray and loads the medium
        if (writing_)
            return fail(QStringLiteral("a write is running"));
        if (drive_) {
            burn::burn_drive_release(drive_, 1);
            forgetDrive();
        }
        return true;
    }

    // Drops any prepared source and the old image before creating the new one. The volume id is
    // given at creation, the other ids right after.
    void ClearAll(int maxFiles, int maxFolders) override
    {
        Q_UNUSED(maxFolders); // the image holds only its root folder
        if (writing_) {
            fail(QStringLiteral("a write is running"));
            return;
        }
        dropSource();
        dropImage();
        maxFiles_ = maxFiles;
        files_ = 0;
        if (!librariesReady() || iso_image_new(utf8(settings.IdVolume).constData(), &image_) < 0) {
            // Leaves no image, so InsertFile and Prepare fail with "no image" until a ClearAll
            // succeeds.
            image_ = nullptr;
            fail(QStringLiteral("cannot create an image"));
            return;
        }
        iso_image_set_volset_id(image_, utf8(settings.IdVolumeSet).constData());
        iso_image_set_publisher_id(image_, utf8(settings.IdPublisher).constData());
        iso_image_set_data_preparer_id(image_, utf8(settings.IdPreparer).constData());
        iso_image_set_system_id(image_, utf8(settings.IdSystem).constData());
        iso_image_set_application_id(image_, utf8(settings.IdApplication).constData());
    }

    qint64 ReadBufferCapacity() override
    {
        if (!grab())
            return 0;
        burn::burn_progress p{};
        burn::burn_drive_get_status(drive_, &p);
        return p.buffer_capacity;
    }

    bool InsertFile(const QString& folder, const QString& path, bool replace) override
    {
        if (!image_)
            return fail(QStringLiteral("no image"));
        // Both separators name the root; every other folder is refused.
        if (folder != QLatin1String("\\") && folder != QLatin1String("/"))
            return fail(QStringLiteral("only the root folder is written: ") + folder);
        // The limit is checked before any replacement is considered, so at the limit even a
        // replace is refused. maxFiles_ is 0 until ClearAll, which refuses every insert.
        if (files_ >= maxFiles_)
            return fail(QStringLiteral("too many files"));
        // A source already prepared no longer matches the image, so Prepare must run again after
        // inserting.
        dropSource();
        const QFileInfo file(path);
        const QByteArray name = utf8(file.fileName());
        IsoDir* root = iso_image_get_root(image_);
        IsoNode* existing = nullptr;
        // A name already present is removed and the count lowered first, so files_ stays the
        // number of nodes in the root.
        if (iso_dir_get_node(root, name.constData(), &existing) == 1) {
            if (!replace)
                return fail(QStringLiteral("the image already holds ") + file.fileName());
            iso_node_remove(existing);
            --files_;
        }
        IsoNode* node = nullptr;
        const int r =
            iso_tree_add_new_node(image_, root, name.constData(), utf8(file.absoluteFilePath()).constData(), &node);
        if (r < 0)
            return fail(file.fileName() + QStringLiteral(": ") + QString::fromUtf8(iso_error_to_msg(r)));
        ++files_;
        return true;
    }

    bool Prepare() override
    {
        if (!image_)
            return fail(QStringLiteral("no image"));
        if (writing_)
            return fail(QStringLiteral("a write is running"));
        // Creating the source below starts the generator, so a previous source is stopped and
        // freed first.
        dropSource();
        IsoWriteOpts* opts = nullptr;
        if (iso_write_opts_new(&opts, 0) < 0)
            return fail(QStringLiteral("cannot lay out the image"));
        iso_write_opts_set_iso_level(opts, 2);
        iso_write_opts_set_joliet(opts, settings.JolietFileSystem ? 1 : 0);
        iso_write_opts_set_joliet_long_names(opts, 1);
        // The cache between the image and the recorder is libisofs's own ring
        // buffer: no second buffer, thread and copy in between.
        iso_write_opts_set_fifo_size(opts, size_t(std::max<qint64>(32, settings.CacheSize / kBlock)));
        iso_write_opts_set_pvd_times(opts, timeOf(settings.DateCreation), timeOf(settings.DateModification),
                                     timeOf(settings.DateExpiration), timeOf(settings.DateEffective),
                                     const_cast<char*>("")); // no fixed text: the times count
        // The volume's dates are the settings'; libisofs would write its
        // creation date into every directory record too. Every record of
        // both trees, the root folder's and each file's, carries the time of
        // the burn instead.
        iso_write_opts_set_dir_rec_mtime(opts, 7);
        iso_write_opts_set_replace_timestamps(opts, 2);
        iso_write_opts_set_default_timestamp(opts, std::time(nullptr));
        ::burn_source* iso = nullptr;
        // The options are freed whether or not creation succeeded.
        const int r = iso_image_create_burn_source(image_, opts, &iso);
        iso_write_opts_free(opts);
        if (r < 0 || !iso)
            return fail(QString::fromUtf8(iso_error_to_msg(r)));
        // The same structure under libburn's name.
        generator_ = reinterpret_cast<burn::burn_source*>(iso);
        // wrap takes over the generator's reference. generator_ is kept only to query the ring
        // buffer for BufferProgress.
        source_ = CancelOnce::wrap(generator_);
        if (!source_) {
            generator_ = nullptr;
            return fail(QStringLiteral("out of memory"));
        }
        // The size in bytes, taken through the wrapper; GetImageSize rounds it up to blocks.
        imageBytes_ = source_->get_size(source_);
        return true;
    }

    // Rounds up to whole blocks, so a 5000-byte image counts as 3. It is 0 while nothing is
    // prepared.
    qint64 GetImageSize() override { return source_ ? (imageBytes_ + kBlock - 1) / kBlock : 0; }

    qint64 FreeBlocksOnDisc() override
    {
        if (!grab())
            return 0;
        const burn::burn_disc_status s = burn::burn_disc_get_status(drive_);
        // A disc that is neither blank nor appendable has no room to offer, so it reports 0.
        if (s != burn::BURN_DISC_BLANK && s != burn::BURN_DISC_APPENDABLE)
            return 0;
        return qint64(burn::burn_disc_available_space(drive_, nullptr)) / kBlock;
    }

    // Order matters here. It checks, empties an image file, drains old reasons, builds the disc,
    // session and track around the prepared source, sets options, lets libburn pick a write type,
    // and only then starts.
    bool BurnCD() override
    {
        if (writing_)
            return fail(QStringLiteral("a write is running"));
        if (!source_)
            return fail(QStringLiteral("the image is not prepared"));
        if (!grab())
            return false;
        if (address_.startsWith(utf8(kStdio))) {
            // libburn overwrites an image file from its start but never
            // shortens it: an older, longer image would leave its tail behind.
            const QString path = QString::fromUtf8(address_.mid(kStdio.size()));
            if (QFileInfo(path).isFile() && !QFile::resize(path, 0))
                return fail(path + QStringLiteral(": cannot be emptied"));
        }
        // Drops reasons left by earlier calls, so pollWrite reports only this write's.
        takeReason();

        disc_ = burn::burn_disc_create();
        session_ = burn::burn_session_create();
        track_ = burn::burn_track_create();
        opts_ = burn::burn_write_opts_new(drive_);
        if (!disc_ || !session_ || !track_ || !opts_) {
            endWrite();
            return fail(QStringLiteral("out of memory"));
        }
        burn::burn_disc_add_session(disc_, session_, BURN_POS_END);
        burn::burn_track_define_data(track_, 0, 0, 1, BURN_MODE1);
        burn::burn_track_set_source(track_, source_);
        burn::burn_session_add_track(session_, track_, BURN_POS_END);

        burn::burn_write_opts_set_perform_opc(opts_, settings.PerformOPC ? 1 : 0);
        burn::burn_write_opts_set_underrun_proof(opts_, settings.UnderrunProtection ? 1 : 0);
        burn::burn_write_opts_set_simulate(opts_, settings.TestWrite ? 1 : 0);
        burn::burn_multi_caps* caps = nullptr;
        int multi = 0;
        // Multi-session is asked only when the medium offers it and the settings do not finalize;
        // otherwise the disc is closed.
        if (burn::burn_disc_get_multi_caps(drive_, burn::BURN_WRITE_NONE, &caps, 0) > 0 && caps)
            multi = settings.FinalizeDisc ? 0 : caps->multi_session;
        burn::burn_disc_free_multi_caps(&caps);
        burn::burn_write_opts_set_multi(opts_, multi);
        // speed_ of 0 asks libburn for the greatest speed, as SetWriteSpeed promises.
        burn::burn_drive_set_speed(drive_, 0, speed_);
        char reasons[BURN_REASONS_LEN] = {};
        // When no write type fits, libburn's reasons become the error and everything built so far
        // is freed.
        if (burn::burn_write_opts_auto_write_type(opts_, disc_, reasons, 0) == burn::BURN_WRITE_NONE) {
            endWrite();
            return fail(QString::fromLocal8Bit(reasons).trimmed());
        }

        bytes_ = 0;
        // writing_ is set before the write starts, so release, dropSource, ClearAll and Devices
        // leave the drive and the source alone from here on.
        writing_ = true;
        // Returns at once; the timer watches progress from now on.
        burn::burn_disc_write(opts_, disc_);
        poll_.start();
        return true;
    }

    bool Writing() const override { return writing_; }

    int BufferProgress() override
    {
        if (!source_ || !writing_)
            return 0;
        size_t size = 0;
        size_t free = 0;
        iso_ring_buffer_get_status(reinterpret_cast<::burn_source*>(generator_), &size, &free);
        // Percent of libisofs's ring buffer in use. For example, size 4001 with 1000 free gives
        // 3001*100/4001 = 75.
        return size > 0 ? int((size - std::min(free, size)) * 100 / size) : 0;
    }

    bool Erasing() override { return drive_ && status() == burn::BURN_DRIVE_ERASING; }

    qint64 DeviceBufferSize() override { return progress().buffer_capacity; }
    qint64 DeviceFreeBufferSize() override { return progress().buffer_available; }

    qint64 BytesWritten() override
    {
        // Never goes backwards. The drive's sector counter is turned into bytes, and pollWrite
        // sets the full image size on success.
        if (writing_)
            bytes_ = std::max(bytes_, qint64(progress().sector) * kBlock);
        return bytes_;
    }

    bool Busy() override { return drive_ && status() != burn::BURN_DRIVE_IDLE; }

    QString LastError() const override { return error_; }

private:
    struct Device {
        QString id;
        QByteArray address;
    };

    // Returns false so callers can write `return fail(...)`.
    bool fail(const QString& why)
    {
        error_ = why;
        qWarning("Burner: %s", qPrintable(why));
        return false;
    }

    // Needs a grabbed drive; every caller checks drive_ first.
    burn::burn_drive_status status(burn::burn_progress* p = nullptr) const
    {
        return burn::burn_drive_get_status(drive_, p);
    }

    burn::burn_progress progress() const
    {
        // Stays all zero when no write is running, so the counters read 0.
        burn::burn_progress p{};
        if (drive_ && writing_)
            burn::burn_drive_get_status(drive_, &p);
        return p;
    }

    // Lists the optical drives; none of them stays grabbed.
    void scanDrives()
    {
        // No drive may stay grabbed while the bus is scanned; during a write release does nothing.
        release();
        burn::burn_drive_clear_whitelist();
        burn::burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        int r = 0;
        // Repeats while the scan returns 0, pausing 2 ms between attempts.
        while ((r = burn::burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (r < 0 || !infos)
            return;
        for (unsigned int i = 0; i < count; ++i) {
            char adr[BURN_DRIVE_ADR_LEN] = {};
            if (burn::burn_drive_get_adr(&infos[i], adr) > 0) {
                // The id is the address followed by vendor and product, with runs of spaces
                // collapsed.
                const QString id = QStringLiteral("%1 %2 %3")
                                       .arg(QString::fromLocal8Bit(adr), QString::fromLatin1(infos[i].vendor).trimmed(),
                                            QString::fromLatin1(infos[i].product).trimmed())
                                       .simplified();
                devices_.append({id, QByteArray(adr)});
            }
            // Each entry is forgotten without releasing a grab, so the scan leaves every drive
            // free.
            burn::burn_drive_info_forget(&infos[i], 0);
        }
        burn::burn_drive_info_free(infos);
    }

    bool grab()
    {
        // A drive already grabbed is reused; grabbing happens lazily on the first call that needs
        // it.
        if (drive_)
            return true;
        if (address_.isEmpty())
            return fail(QStringLiteral("no recorder chosen"));
        if (!librariesReady())
            return fail(QStringLiteral("the burning library did not start"));
        if (burn::burn_drive_scan_and_grab(&grabbed_, address_.data(), 1) <= 0 || !grabbed_) {
            grabbed_ = nullptr;
            const QString reason = takeReason();
            return fail(QString::fromUtf8(address_) + QStringLiteral(": cannot be opened") +
                        (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        }
        // Only the first grabbed entry is used; grabbed_ is kept so forgetDrive can free it.
        drive_ = grabbed_[0].drive;
        return true;
    }

    void release()
    {
        // During a write the drive stays grabbed whatever the caller asks.
        if (writing_ || !drive_)
            return;
        burn::burn_drive_release(drive_, 0);
        forgetDrive();
    }

    void forgetDrive()
    {
        if (grabbed_)
            burn::burn_drive_info_free(grabbed_);
        grabbed_ = nullptr;
        drive_ = nullptr;
    }

    void dropSource()
    {
        // Also a no-op during a write. endWrite clears writing_ before it calls this.
        if (!source_ || writing_)
            return;
        // The generator thread started with the source: stop it first.
        if (source_->cancel)
            source_->cancel(source_);
        burn::burn_source_free(source_);
        source_ = nullptr;
        generator_ = nullptr;
        imageBytes_ = 0;
    }

    void dropImage()
    {
        if (image_)
            iso_image_unref(image_);
        image_ = nullptr;
    }

    // Frees what a write used; the image source goes with it.
    void endWrite()
    {
        poll_.stop();
        if (opts_)
            burn::burn_write_opts_free(opts_);
        if (track_)
            burn::burn_track_free(track_);
        if (session_)
            burn::burn_session_free(session_);
        if (disc_)
            burn::burn_disc_free(disc_);
        opts_ = nullptr;
        track_ = nullptr;
        session_ = nullptr;
        disc_ = nullptr;
        // Cleared before dropSource, which would otherwise keep the source.
        writing_ = false;
        dropSource();
    }

    void pollWrite()
    {
        if (!writing_)
            return;
        burn::burn_progress p{};
        // While the drive is not idle, only the progress is recorded.
        if (status(&p) != burn::BURN_DRIVE_IDLE) {
            bytes_ = std::max(bytes_, qint64(p.sector) * kBlock);
            return;
        }
        const bool well = burn::burn_drive_wrote_well(drive_) == 1;
        QString reason = takeReason();
        if (well) {
            bytes_ = imageBytes_;
            reason.clear();
        } else if (reason.isEmpty()) {
            reason = QStringLiteral("the recorder did not write the disc");
        }
        // Everything is freed before the signal, so a slot may prepare and start another write or
        // choose another recorder.
        endWrite();
        emit WriteDone(reason);
    }

    QList<Device> devices_;
    // libburn's address of the chosen recorder; empty until SetDeviceID, and grab fails on empty.
    QByteArray address_;
    burn::burn_drive_info* grabbed_ = nullptr;
    burn::burn_drive* drive_ = nullptr;
    IsoImage* image_ = nullptr;
    int maxFiles_ = 0;
    int files_ = 0;
    burn::burn_source* source_ = nullptr;    // what libburn reads: the generator, cancelled once
    burn::burn_source* generator_ = nullptr; // the image generator of libisofs, inside source_
    qint64 imageBytes_ = 0;
    burn::burn_disc* disc_ = nullptr;
    burn::burn_session* session_ = nullptr;
    burn::burn_track* track_ = nullptr;
    burn::burn_write_opts* opts_ = nullptr;
    // Requested speed in kB/s; 0 asks for the greatest.
    int speed_ = 0;
    bool writing_ = false;
    qint64 bytes_ = 0;
    QString error_;
    QTimer poll_;
};

} // namespace

// Every burner made here shares the libraries initialised once by librariesReady.
std::unique_ptr<Burner> makeDiscBurner(QObject* parent)
{
    return std::make_unique<DiscBurner>(parent);
}

} // namespace zk
