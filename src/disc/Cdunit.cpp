/*
 * Builds the disc-writing window and runs one burn at a time. The start button takes the order
 * from the DiscHost, writes each photo's description and JPEG working copy into Temp/, inserts
 * both into the burner's image and starts the write. A timer then polls the burner for buffer and
 * progress figures. Once the WriteDone signal has come and the burner is no longer busy,
 * finishBurn either ends the attempt through abandon or repoints converted photos at their JPEG
 * files and closes. The click, the signal and the timer share Burning, WriteDone and writeError_.
 * A failed attempt's files become leftovers, removed when the next attempt starts.
 */
#include "disc/Cdunit.h"

#include "lab/rules/TempNames.h"
#include "platform/AppDir.h"
#include "platform/Colors.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/Messages.h"
#include "widgets/Panels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

constexpr unsigned kFormColour = 0x808080; // clGray
constexpr unsigned kPanelColour = 0xD1D3D4;
constexpr unsigned kNavy = 0x800000;
// How often LicznikTimer polls the burner while a write runs.
constexpr int kTickMs = 300;
constexpr int kJpegQuality = 97;
// Passed to Burn->ClearAll when each attempt empties the image.
constexpr int kMaxFiles = 65535;
constexpr int kMaxFolders = 8191;

const QString kBusy = QStringLiteral("Trwa nagrywanie.");
const QString kTempFailed = QStringLiteral("Błąd podczas tworzenia katalogu tymczasowego.");
const QString kNoSpace = QStringLiteral("Za mało miejsca na dysku CD-R/CD-RW.");
const QString kInvalidFile = QStringLiteral("Nieprawidłowy plik: ");
const QString kBurnFailed = QStringLiteral("Nagrywanie nie powiodło się: ");

// The window's geometry.
namespace geo {
const QSize form{420, 316};
const QRect panel3{0, 0, 420, 28};
const QRect label9{10, 0, 400, 28};
const QRect panel2{4, 32, 412, 192};
const QRect panel1{4, 228, 412, 84};
constexpr int labelX = 12;
constexpr int labelW = 84;
constexpr int fieldX = 100;
constexpr int fieldW = 300;
const QRect drives{fieldX, 10, fieldW, 24};
const QRect speed{fieldX, 42, 120, 24};
const QRect bufBar{fieldX, 82, fieldW, 16};
const QRect hBufBar{fieldX, 108, fieldW, 16};
const QRect cdBar{fieldX, 134, fieldW, 16};
const QRect sizeLab{fieldX, 160, fieldW, 20};
const QPoint startButton{110, 4};
const QPoint backButton{242, 4};
} // namespace geo

// Not editable, so only listed entries can be chosen; DrivesChange hands the Drives text to the
// burner as a device ID.
QComboBox* dropDown(QWidget* parent, const char* name, const QRect& r)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setGeometry(r);
    return c;
}

// Progress bars take int ranges, so burner figures are clamped: a negative value becomes 0, and
// 3,000,000,000 becomes 2147483647.
int toInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// The burner's settings held by the window.
zk::BurnSettings burnSettings()
{
    // A real write with underrun protection and a Joliet file system; the disc is not finalized.
    zk::BurnSettings s;
    s.UnderrunProtection = true;
    s.FinalizeDisc = false;
    s.TestWrite = false;
    s.PerformOPC = false;
    s.JolietFileSystem = true;
    s.IdVolume = QStringLiteral("Zenkavo");
    s.IdPreparer = QStringLiteral("Zenkavo");
    s.IdSystem = QStringLiteral("Windows");
    s.IdVolumeSet = QStringLiteral("Tordex");
    s.IdPublisher = QStringLiteral("Tordex");
    s.IdApplication = QStringLiteral("Zenkavo 3.0");
    const QDateTime date(QDate(7777, 7, 7), QTime(0, 0));
    s.DateCreation = s.DateModification = s.DateEffective = s.DateExpiration = date;
    s.CacheSize = 8194048;
    return s;
}

} // namespace

TFCD::TFCD(std::unique_ptr<DiscHost> host, QWidget* parent) : zk::Form(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("FCD"));
    setWindowTitle(QStringLiteral("Nagrywanie na CD"));
    setBorderless(true);
    resize(geo::form);
    fillWith(this, kFormColour);

    const QColor navy = zk::fromBgr(kNavy);
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(geo::panel3);
    Label9 = placedLabel(Panel3, "Label9", QStringLiteral("Nagraj zlecenie"), geo::label9, 14, true, Qt::white);
    enableDrag(Panel3);
    enableDrag(Label9);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(geo::panel2);
    const auto rowLabel = [&](const char* name, const QString& text, const QRect& field) {
        placedLabel(Panel2, name, text, QRect(geo::labelX, field.y(), geo::labelW, field.height()), 12, false, navy);
    };
    Drives = dropDown(Panel2, "Drives", geo::drives);
    rowLabel("Label1", QStringLiteral("CD-RW"), geo::drives);
    Speed = dropDown(Panel2, "Speed", geo::speed);
    rowLabel("Label2", QStringLiteral("Prędkość"), geo::speed);
    BufBar = progressBar(Panel2, "BufBar", geo::bufBar);
    rowLabel("Label3", QStringLiteral("Bufor:"), geo::bufBar);
    HBufBar = progressBar(Panel2, "HBufBar", geo::hBufBar);
    rowLabel("Label4", QStringLiteral("Bufor2:"), geo::hBufBar);
    CDBar = progressBar(Panel2, "CDBar", geo::cdBar);
    rowLabel("Label5", QStringLiteral("Postęp:"), geo::cdBar);
    SizeLab = placedLabel(Panel2, "SizeLab", QString(), geo::sizeLab, 12, false, navy);
    rowLabel("Label6", QStringLiteral("Wielkość:"), geo::sizeLab);
    // activated fires only when the user picks an entry, so filling or reselecting the list in
    // code does not call DrivesChange again.
    connect(Drives, &QComboBox::activated, this, [this] { DrivesChange(); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(geo::panel1);
    const auto button = [&](const char* name, const char* face, QPoint at, const char* caption, const char* labelName,
                            void (TFCD::*handler)()) {
        QWidget* b = host_->PictureButton(Panel1, QString::fromLatin1(name), QString::fromUtf8(face), at,
                                          [this, handler] { (this->*handler)(); });
        // The caption sits one pixel below its button and reaches 40 pixels past it on each side.
        // For the start button at x 110 it starts at x 70 and is 80 pixels wider than the button,
        // centred under it.
        const QRect under(b->x() - 40, b->y() + b->height() + 1, b->width() + 80, 24);
        placedLabel(Panel1, labelName, QString::fromUtf8(caption), under, 11, false, navy,
                    Qt::AlignHCenter | Qt::AlignTop);
        return b;
    };
    WCButton1 =
        button("WCButton1", "znak nagraj", geo::startButton, "rozpocznij nagrywanie", "Label7", &TFCD::HSNeoBtn3Click);
    WrocBtn = button("WrocBtn", "znak wróć", geo::backButton, "wróć", "Label8", &TFCD::HSNeoBtn1Click);

    Licznik = new QTimer(this);
    Licznik->setObjectName(QStringLiteral("Licznik"));
    Licznik->setInterval(kTickMs);
    connect(Licznik, &QTimer::timeout, this, &TFCD::LicznikTimer);

    // The settings and the WriteDone connection are made in setBurner, so a burner swapped in
    // later gets them too.
    setBurner(zk::makeDiscBurner());
}

TFCD::~TFCD()
{
    // Stopped first, so that no tick reaches LicznikTimer while the burner is being destroyed.
    Licznik->stop();
    // The burner ends a running write before the window's members go.
    burner_.reset();
}

void TFCD::setBurner(std::unique_ptr<zk::Burner> burner)
{
    burner_ = std::move(burner);
    // Burn mirrors burner_ and is null when no burner is given; every handler checks it before
    // use.
    Burn = burner_.get();
    if (!Burn)
        return;
    Burn->settings = burnSettings();
    connect(Burn, &zk::Burner::WriteDone, this, &TFCD::BurnWriteDone);
}

void TFCD::FormShow()
{
    fillWith(Panel1, kPanelColour);
    fillWith(Panel2, kPanelColour);
    centerOnScreen();
    // A burn left running by "wróć" keeps going: its end still finishes it.
    if (Burning && Burn && Burn->Writing())
        return;
    // With no running burn, the flags and timer left by an earlier showing are cleared.
    Licznik->stop();
    Burning = false;
    WriteDone = false;
}

void TFCD::FormClose(zk::CloseAction& action)
{
    Q_UNUSED(action);
    // Choosing a recorder opened it; one that is not writing is let go, so
    // its tray opens again while the customer is elsewhere.
    if (!Burning && Burn)
        Burn->LockMedium(false);
}

void TFCD::DrivesChange()
{
    // guarded keeps a failure inside the drive change from leaving the handler.
    zk::guarded("FCD.DrivesChange", [this] {
        if (!Burn)
            return;
        Burn->SetDeviceID(Drives->currentText());
        // The speed list is rebuilt for the chosen drive. SpeedList probes each speed through the
        // lambda, which sets a speed and reads back the one the drive actually accepted. The old
        // index is then handed to ReselectSpeed together with the new entry count.
        const int unit = SpeedUnit(Burn->DiscType());
        const int remembered = Speed->currentIndex();
        const QStringList entries = SpeedList(Burn->MaxWriteSpeed(), unit, [this](int kBps) {
            Burn->SetWriteSpeed(kBps);
            return Burn->CurrentWriteSpeed();
        });
        Speed->clear();
        Speed->addItems(entries);
        Speed->setCurrentIndex(ReselectSpeed(remembered, int(entries.size())));
    });
}

void TFCD::HSNeoBtn3Click()
{
    if (Burning) {
        zk::ShowMessage(kBusy);
        return;
    }
    // Burning is set before startBurn runs, so a second click during preparation or writing only
    // shows kBusy.
    Burning = true;
    WriteDone = false;
    writeError_.clear();
    const bool ran = zk::guarded("FCD.HSNeoBtn3Click", [this] { startBurn(); });
    // When guarded reports that startBurn did not run to its end, the attempt is abandoned with
    // the burner's last error, if there is a burner.
    if (!ran)
        abandon(kBurnFailed + (Burn ? Burn->LastError() : QString()));
}

void TFCD::startBurn()
{
    if (!Burn || !host_) {
        abandon(QString());
        return;
    }
    // The files of an earlier attempt that did not burn.
    for (const QString& file : std::as_const(leftovers_))
        QFile::remove(file);
    // These lists belong to one attempt and start empty each time.
    leftovers_.clear();
    written_.clear();
    repoints_.clear();
    taken_.clear();

    const auto burnerFailed = [this] { abandon(kBurnFailed + Burn->LastError()); };
    // The medium is locked, then loaded. If either step fails, the attempt is abandoned with the
    // burner's error.
    if (!Burn->LockMedium(true) || !Burn->LoadMedium(false))
        return burnerFailed();
    Burn->ClearAll(kMaxFiles, kMaxFolders);
    // The maximum is at least 1, because a 0..0 range would turn the bar into a busy indicator.
    HBufBar->setRange(0, std::max(1, toInt(Burn->ReadBufferCapacity())));
    // With no speed selected, the first entry is used.
    if (Speed->currentIndex() < 0)
        Speed->setCurrentIndex(0);
    Burn->SetWriteSpeed(SpeedTextToKBps(Speed->currentText(), Burn->DiscType()));

    const QString temp = zk::AppFile(QStringLiteral("Temp"));
    // mkpath also succeeds when Temp already exists.
    if (!QDir().mkpath(temp)) {
        abandon(kTempFailed);
        return;
    }
    zk::removeMatching(temp, QStringLiteral("*.ftn"));

    const DiscOrder order = host_->TakeOrder();
    // surface goes into each addPhoto call and comes back updated, so each description sees the
    // surface of the photo before it.
    const OrderPlace place = TakeOrderPlace(order.options, OrderDescriptionWriter::Disc);
    QString surface;
    for (size_t i = 0; i < order.photos.size(); ++i) {
        if (!addPhoto(order, place, i, temp, surface))
            return;
        // Conversions take a while: the window keeps painting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    if (!Burn->Prepare())
        return burnerFailed();
    // Image size and free space are both in blocks. The write does not start if the image is
    // larger than the free space.
    const qint64 blocks = Burn->GetImageSize();
    if (blocks > Burn->FreeBlocksOnDisc()) {
        abandon(kNoSpace);
        return;
    }
    // The range is in 2048-byte blocks, to match LicznikTimer's bytes / 2048. A 100 MB image gives
    // 104857600 / 2048 = 51200.
    CDBar->setRange(0, std::max(1, toInt(blocks)));
    CDBar->setValue(0);
    if (!Burn->BurnCD())
        return burnerFailed();
    // The timer starts only after BurnCD has accepted the write.
    Licznik->start();
}

// Returns false only after abandoning the attempt, so startBurn just stops.
bool TFCD::addPhoto(const DiscOrder& order, const OrderPlace& place, size_t i, const QString& temp, QString& surface)
{
    const DiscPhoto& photo = order.photos[i];
    const QString name = QFileInfo(photo.path).fileName();
    const bool convert = DiscConverts(photo.path);

    // A photo to convert is encoded first, so that its JPEG of an earlier
    // burn in Temp/ is known by its bytes.
    QByteArray converted;
    if (convert) {
        const std::optional<QByteArray> jpeg = zk::convertToJpeg(photo.path, kJpegQuality);
        if (!jpeg) {
            abandon(kInvalidFile + name);
            return false;
        }
        converted = *jpeg;
    }
    // Neither the description nor the JPEG of the disc stem may be another
    // photo's, so a file left in Temp/ never stands in for this photo. A JPEG
    // there that already holds this photo is taken as it is: the same order
    // burnt again gives the same disc and no second copy. A photo converted
    // by an earlier burn is named after the photo it was made from.
    const auto holdsPhoto = [&](const QString& existing) {
        // A converted photo counts as held when the file's bytes equal the new JPEG's bytes. Any
        // other photo counts as held when the file has the same content as the photo itself.
        return convert ? zk::readWholeFile(existing) == converted : zk::sameContent(existing, photo.path);
    };
    const std::optional<WorkingNames> names = FindWorkingNames(
        temp, DiscStem(qint64(i), madeFrom_.value(photo.path, photo.path)), photo.path, convert, holdsPhoto);
    // No usable names means the photo cannot go on the disc.
    if (!names) {
        abandon(kInvalidFile + name);
        return false;
    }

    const OrderDescription description = DiscDescription(order, place, photo, surface, QDateTime::currentDateTime());
    surface = description.surface;
    if (!SaveOrderDescription(names->description, description.bytes)) {
        abandon(kBurnFailed + QStringLiteral("nie można zapisać pliku ") + names->description);
        return false;
    }
    // Recorded before InsertFile, so a failed insert still leaves the description to be removed as
    // a leftover.
    written_ << names->description;
    if (!Burn->InsertFile(QStringLiteral("\\"), names->description, false)) {
        abandon(kBurnFailed + Burn->LastError());
        return false;
    }

    if (convert) {
        // ready means a JPEG already in Temp holds this photo. It is reused, and it is not
        // recorded in written_, so an abandoned attempt never deletes it.
        if (!names->ready) {
            if (!zk::writeFileChecked(names->workingCopy, converted)) {
                abandon(kBurnFailed + QStringLiteral("nie można zapisać pliku ") + names->workingCopy);
                return false;
            }
            written_ << names->workingCopy;
        }
        // The photo's index with its old and new path. The order only changes in finishBurn, after
        // a good write.
        repoints_.push_back({int(i), {photo.path, names->workingCopy}});
    } else if (!names->ready) {
        // A JPEG goes as it is, but not one that is no JPEG at all. Its
        // working copy shares the photo's bytes where the file system allows.
        if (!zk::readImageSize(photo.path) || !zk::linkOrCopyNoReplace(photo.path, names->workingCopy)) {
            abandon(kInvalidFile + name);
            return false;
        }
        written_ << names->workingCopy;
    }
    // Before the image takes in the file and its size.
    const QFileInfo copy(names->workingCopy);
    // Size and modification time are taken here so that changedSinceTaken can later tell whether
    // the file changed under the write.
    taken_.push_back({names->workingCopy, name, copy.size(), copy.lastModified()});
    if (!Burn->InsertFile(QStringLiteral("\\"), names->workingCopy, false)) {
        abandon(kBurnFailed + Burn->LastError());
        return false;
    }
    return true;
}

void TFCD::abandon(const QString& message)
{
    // Burning is cleared so that a new start is accepted. repoints_ is dropped so the order keeps
    // its original photos. Only the files this attempt wrote move to leftovers_.
    Licznik->stop();
    Burning = false;
    WriteDone = false;
    if (Burn)
        Burn->LockMedium(false);
    leftovers_ << written_;
    written_.clear();
    repoints_.clear();
    // An empty message shows nothing, as when startBurn finds no burner or host.
    if (!message.isEmpty())
        zk::ShowMessage(message);
}

void TFCD::LicznikTimer()
{
    zk::guarded("FCD.LicznikTimer", [this] {
        if (!Burn)
            return;
        // While the burner is erasing, the progress bars stay as they are; only the finishing
        // check runs.
        if (!Burn->Erasing()) {
            BufBar->setValue(std::clamp(Burn->BufferProgress(), 0, 100));
            const qint64 bytes = Burn->BytesWritten();
            SizeLab->setText(BurnSizeText(bytes, Burn->GetImageSize(), QLocale::system()));
            // Bytes become blocks and are capped at the range set in startBurn.
            CDBar->setValue(std::min(toInt(bytes / 2048), CDBar->maximum()));
            const qint64 buffer = Burn->DeviceBufferSize();
            // The range grows when the device's buffer is larger than the read buffer capacity set
            // at the start. The bar then shows the used part, size minus free.
            if (buffer > HBufBar->maximum())
                HBufBar->setMaximum(toInt(buffer));
            HBufBar->setValue(std::min(toInt(buffer - Burn->DeviceFreeBufferSize()), HBufBar->maximum()));
        }
        // Finishing needs both the WriteDone signal and a burner that is no longer busy, whichever
        // comes last.
        if (!Burn->Busy() && WriteDone)
            finishBurn();
    });
}

void TFCD::finishBurn()
{
    Licznik->stop();
    resetBars();
    WriteDone = false;
    // A write error or a changed photo ends the attempt through abandon, so the order is left as
    // it was.
    if (!writeError_.isEmpty()) {
        // The disc was not written: the customer hears why and may try another.
        const QString error = writeError_;
        writeError_.clear();
        abandon(kBurnFailed + error);
        return;
    }
    Burning = false;
    Burn->LockMedium(false);
    // The converted photos are now the order's JPEG files.
    for (const auto& [index, files] : repoints_) {
        host_->RepointPhoto(index, files.first, files.second);
        // The JPEG is mapped to the photo it came from. A later burn of the repointed photo
        // therefore finds that source again and keeps the photo's name on the disc.
        madeFrom_.insert(files.second, files.first);
    }
    repoints_.clear();
    // Cleared rather than moved to leftovers_, because the order now points at these files.
    written_.clear();
    host_->ShowDone();
    close();
}

QString TFCD::changedSinceTaken() const
{
    for (const Taken& t : taken_) {
        const QFileInfo now(t.file);
        // A file that is missing, resized or re-dated counts as changed. The first one found names
        // the failure.
        if (!now.exists() || now.size() != t.size || now.lastModified() != t.modified)
            return QStringLiteral("plik %1 zmienił się podczas nagrywania").arg(t.photo);
    }
    return {};
}

void TFCD::BurnWriteDone(const QString& error)
{
    // Only records the outcome; LicznikTimer does the finishing once the burner is idle.
    WriteDone = true;
    // The image is written even from a photo cut short meanwhile (the rest
    // padded): a changed photo is named whatever the recorder said.
    const QString changed = changedSinceTaken();
    // A changed photo takes precedence over the recorder's own error, even an empty one.
    writeError_ = changed.isEmpty() ? error : changed;
    resetBars();
    SizeLab->clear();
}

void TFCD::HSNeoBtn1Click()
{
    // Only closes the window. FormClose leaves the medium locked while Burning, and FormShow lets
    // a running burn carry on.
    close();
}

void TFCD::resetBars()
{
    BufBar->setValue(0);
    HBufBar->setValue(0);
    CDBar->setValue(0);
}

TFCD* FCD = nullptr;
