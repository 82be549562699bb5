#include "lab/SendRun.h"
#include "order/rules/Edition.h"

#include "app/Globals.h"
#include "app/HandOff.h"
#include "app/Main.h"
#include "lab/Data.h"
#include "lab/Leci.h"
#include "lab/rules/TempNames.h"
#include "order/Wybrane.h"
#include "order/rules/Captions.h"
#include "order/rules/Opis.h"
#include "order/rules/Order.h"
#include "platform/AppDir.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"
#include "platform/ui/ThumbList.h"
#include "widgets/Questions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {

const QString kInvalidFile = QStringLiteral("Nieprawidłowy plik.");

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// The order's source list: the format window's list for prints and the
// photo book, the gadget designer's products otherwise, the main window's
// list in the mail-only edition.
zk::ThumbList* sourceListOf(int paperCode)
{
    zk::ThumbList* list = nullptr;
    if (FWybrane && IsPhotoOrder(paperCode))
        list = FWybrane->Multi;
    else if (FWybrane)
        list = GadgetProducts();
    if (CurrentEdition().MailOnlyEdition)
        list = A->Multi;
    return list;
}

// A photo the run can read: a JPEG by its header, any other file by opening it.
bool readable(const QString& path, bool jpeg)
{
    if (jpeg)
        return zk::readImageSize(path).has_value();
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

} // namespace

RunInputs TakeRunInputs()
{
    RunInputs in;
    if (A) {
        in.Caption = A->windowTitle();
        in.MailOnlyEdition = CurrentEdition().MailOnlyEdition;
        in.LabBrand = CurrentEdition().LabBrand;
        in.NewOrderSession = A->NewOrderSession;
        in.PriceVariant = CurrentEdition().PriceVariant;
        in.ProgramVersion = CurrentEdition().ProgramVersion;
    }
    if (FWybrane)
        in.ServiceKind = FWybrane->ServiceKind;
    in.options = TakeOrderOptions();
    if (zk::ThumbList* list = sourceListOf(in.options.PaperCode)) {
        in.sourceList = list;
        in.source.reserve(size_t(list->count()));
        for (int i = 0; i < list->count(); ++i) {
            SourcePhoto p;
            p.path = list->fileName(i);
            p.FormatCaption = list->caption(i, zk::Caption::Info);
            p.CopiesCaption = list->caption(i, zk::Caption::Top);
            p.NameCaption = list->caption(i, zk::Caption::Bottom);
            if (const TOpis* opis = list->payload<TOpis>(i)) {
                p.WantProfile = opis->WantProfile;
                p.WantAutoLevels = opis->WantAutoLevels;
                p.AutoLevelsBaked = opis->AutoLevelsBaked;
                p.FormatName = opis->FormatName;
            }
            in.source.push_back(std::move(p));
        }
    }
    if (FLeci) {
        for (int i = 0; i < FLeci->Multi->count(); ++i)
            in.queue << FLeci->Multi->fileName(i);
    }
    return in;
}

// --- the window's controls -------------------------------------------------

void SendRun::status(const QString& text)
{
    TWysylanie::Queue([text] {
        if (FLeci)
            FLeci->StatusLab->setText(text);
    });
}

void SendRun::barMulti(int position, int maximum)
{
    TWysylanie::Queue([position, maximum] {
        if (!FLeci)
            return;
        if (maximum >= 0)
            FLeci->BarMulti->setRange(0, maximum);
        FLeci->BarMulti->setValue(position);
    });
}

void SendRun::barMultiStep()
{
    TWysylanie::Queue([] {
        if (FLeci)
            FLeci->BarMulti->setValue(std::min(FLeci->BarMulti->value() + 1, FLeci->BarMulti->maximum()));
    });
}

void SendRun::barSmall(int position, qint64 maximum)
{
    TWysylanie::Queue([position, maximum] {
        if (!FLeci)
            return;
        if (maximum >= 0)
            FLeci->BarSmall->setRange(0, clampToInt(maximum));
        FLeci->BarSmall->setValue(position);
    });
}

void SendRun::sentCount(int total, int left)
{
    TWysylanie::Queue([total, left] {
        if (FLeci)
            FLeci->Wyslano->setText(TDM::SentText(total, left));
    });
}

void SendRun::acceptPhoto(const QString& path)
{
    TWysylanie::Queue([path] {
        if (!FLeci)
            return;
        FLeci->BarMulti->setValue(std::min(FLeci->BarMulti->value() + 1, FLeci->BarMulti->maximum()));
        if (FStan)
            FStan->Lista->addItem(fileNameOf(path));
        zk::ThumbList* q = FLeci->Multi;
        zk::ThumbList* sent = FLeci->Multi2;
        if (q->count() == 0 || q->fileName(0) != path) {
            qWarning("SendRun: the queue no longer starts with %s", qPrintable(path));
            return;
        }
        const int i = sent->insertItem(0, q->picture(0), q->fileName(0));
        sent->setFullSize(i, q->fullWidth(0), q->fullHeight(0));
        sent->setSizeKnown(i, q->sizeKnown(0));
        for (const zk::Caption c : {zk::Caption::Bottom, zk::Caption::Top, zk::Caption::Info}) {
            zk::CaptionStyle style = q->captionStyle(0, c);
            style.background = q->thumbBackground();
            sent->setCaptionStyle(i, c, style);
            sent->setCaption(i, c, q->caption(0, c));
        }
        q->removeItem(0);
    });
}

void SendRun::setSessionId(int id)
{
    // The main window's member belongs to the window thread.
    TWysylanie::Queue([id] {
        if (A)
            A->SessionId = id;
    });
}

void SendRun::moveItem(int k, const QString& newPath)
{
    SourcePhoto& photo = in_.source[size_t(k)];
    const QString oldPath = photo.path;
    const QString newName = fileNameOf(newPath);
    photo.path = newPath;
    photo.NameCaption = newName;
    const int j = k - s_;
    if (j >= 0 && j < int(queue_.size()))
        queue_[size_t(j)] = newPath;
    const QPointer<zk::ThumbList> source = in_.sourceList;
    TWysylanie::Queue([source, k, j, oldPath, newPath, newName] {
        // Only the items the run means: a list changed meanwhile is left alone.
        const auto point = [&](zk::ThumbList* list, int i) {
            if (!list || i < 0 || i >= list->count() || list->fileName(i) != oldPath)
                return;
            list->setFileName(i, newPath);
            list->setCaption(i, zk::Caption::Bottom, newName);
        };
        point(source, k);
        if (FLeci)
            point(FLeci->Multi, j);
    });
}

// --- the run ---------------------------------------------------------------

bool SendRun::cancelled() const
{
    return (FLeci && FLeci->Cancelled) || t_.stopRequested();
}

QString SendRun::carriedSurface(int k) const
{
    return k > 0 && k <= int(surfaces_.size()) ? surfaces_[size_t(k - 1)] : QString();
}

void SendRun::execute()
{
    // SessionId stays as it is: a resumed run keeps the order number of the
    // photos already sent until its own session answer replaces it (the
    // sending window's fresh start clears it for a new order).
    std::optional<RunInputs> inputs = t_.SyncRead<RunInputs>([] { return TakeRunInputs(); });
    if (!inputs)
        return;
    in_ = std::move(*inputs);
    t_.setTimings({});

    t_.PhotoCount = int(in_.queue.size());
    if (DM)
        DM->Uploading = false;
    if (in_.MailOnlyEdition && FLeci) {
        FLeci->PrepareOrder = false;
        FLeci->ArchiveOrder = false;
    }

    // Queue item j stands for source item j + s.
    s_ = std::max(0, int(in_.source.size()) - int(in_.queue.size()));
    queue_.assign(in_.queue.begin(), in_.queue.end());
    // The surface carried from photo to photo, from the order's first photo,
    // so a resumed send describes each photo as the first run did.
    QString surface;
    for (const SourcePhoto& p : in_.source) {
        const FormatCaptionParts parts = SplitFormatCaption(p.FormatCaption);
        if (!parts.surface.isEmpty())
            surface = parts.surface;
        surfaces_.push_back(surface);
    }
    if (!in_.MailOnlyEdition)
        place_ = TakeOrderPlace(in_.options, OrderDescriptionWriter::Sending, in_.PriceVariant);

    Step step = Step::Go;
    // An error that escapes a phase still ends the run properly.
    const bool whole = zk::guarded("SendRun", [this, &step] {
        if (FLeci && FLeci->PrepareOrder)
            step = prepare();
        if (step == Step::Go && FLeci && FLeci->ArchiveOrder)
            step = archive();
        if (step == Step::Go)
            step = upload();
    });
    if (!whole || step == Step::Go)
        end();
}

SendRun::Step SendRun::prepare()
{
    QDir(zk::AppDir()).mkpath(QStringLiteral("Temp"));
    FLeci->PrepareOrder = false;
    status(QStringLiteral("Konwersja zdjęć..."));
    const int first = std::min(s_, int(in_.source.size()));
    barMulti(0, int(in_.source.size()) - first);
    // Only the photos still queued: those already sent keep their files.
    for (int k = first; k < int(in_.source.size()); ++k) {
        if (t_.stopRequested())
            return Step::Stop;
        Prepared result = Prepared::PassedOver;
        zk::guarded("SendRun::prepare", [&] { result = prepareOne(k); });
        if (result == Prepared::InvalidName) {
            status(kInvalidFile);
            return Step::Stop;
        }
        if (result == Prepared::Unreadable) {
            // Sent as it is, it would reach the lab as something it is not.
            status(QStringLiteral("Nieprawidłowy plik: ") + fileNameOf(in_.source[size_t(k)].path));
            return Step::Stop;
        }
        barMultiStep();
    }
    barMulti(0);
    return Step::Go;
}

SendRun::Prepared SendRun::prepareOne(int k)
{
    const SourcePhoto photo = in_.source[size_t(k)];
    const QString name = fileNameOf(photo.path);
    if (name.size() <= 4)
        return Prepared::InvalidName;
    const QString extension = name.right(4).toLower();
    const bool convert = extension != QLatin1String(".jpg") && extension != QLatin1String(".pdf");
    if (!convert && !readable(photo.path, extension == QLatin1String(".jpg")))
        return Prepared::Unreadable;

    const QString temp = zk::AppFile(QStringLiteral("Temp"));
    const std::optional<WorkingNames> names = FindWorkingNames(temp, photo.path, convert);
    if (!names)
        return convert ? Prepared::Unreadable : Prepared::PassedOver;

    OrderDescriptionInput d;
    d.writer = OrderDescriptionWriter::Sending;
    d.Caption = in_.Caption;
    d.FormatCaption = photo.FormatCaption;
    d.CopiesCaption = photo.CopiesCaption;
    d.carriedSurface = carriedSurface(k);
    d.place = place_;
    d.WantProfile = photo.WantProfile;
    d.written = QDateTime::currentDateTime();
    const OrderDescription description = WriteOrderDescription(in_.options, d);
    if (!SaveOrderDescription(names->description, description.bytes)) {
        qWarning("SendRun: cannot write %s", qPrintable(names->description));
        // A photo that needs no conversion goes on under its own name.
        if (!convert)
            return Prepared::PassedOver;
    }

    if (convert) {
        const std::optional<zk::DecodedImage> image = zk::loadImage(photo.path);
        if (!image || image->image.isNull())
            return Prepared::Unreadable;
        if (!zk::saveJpeg(image->image, 96, names->workingCopy))
            return Prepared::Unreadable;
        moveItem(k, names->workingCopy);
        return Prepared::Done;
    }
    // A photo whose names carry a suffix goes up as a copy under them, unless
    // it already is that file; a copy never replaces a file.
    if (!names->suffix.isEmpty() && !names->ownFile) {
        if (!zk::copyNoReplace(photo.path, names->workingCopy)) {
            qWarning("SendRun: cannot copy %s to %s", qPrintable(photo.path), qPrintable(names->workingCopy));
            return Prepared::PassedOver;
        }
        moveItem(k, names->workingCopy);
    }
    return Prepared::Done;
}

SendRun::Step SendRun::archive()
{
    FLeci->ArchiveOrder = false;
    barMulti(0, int(in_.source.size()));
    status(QStringLiteral("Tworzenie archiwum dla zlecenia..."));
    QDir home(zk::AppDir());
    home.mkpath(QStringLiteral("Archiwum"));
    const QDir archive(zk::AppFile(QStringLiteral("Archiwum")));
    const std::optional<QString> folderName = ArchiveFolderName(
        QDateTime::currentDateTime(), [&archive](const QString& name) { return archive.exists(name); });
    QString folder;
    if (folderName && archive.mkpath(*folderName))
        folder = archive.filePath(*folderName);
    const QString temp = zk::AppFile(QStringLiteral("Temp"));
    for (const SourcePhoto& photo : in_.source) {
        if (cancelled()) {
            status(QStringLiteral("Przerwano archiwizację."));
            return Step::Stop;
        }
        const QString name = fileNameOf(photo.path);
        // A copy that fails is passed over in silence.
        if (!folder.isEmpty() && !name.isEmpty()) {
            zk::copyNoReplace(photo.path, folder + QLatin1Char('/') + name);
            if (name.size() > 4) {
                const QString description = name.chopped(4) + QStringLiteral(".ftn");
                zk::copyNoReplace(temp + QLatin1Char('/') + description, folder + QLatin1Char('/') + description);
            }
        }
        barMultiStep();
    }
    barMulti(0);
    return Step::Go;
}

void SendRun::end()
{
    if (DM) {
        DM->Uploading = false;
        if (!(FLeci && FLeci->Cancelled) && queue_.empty())
            DM->SendFinished = true;
    }
    t_.SyncSendFinished();
}
