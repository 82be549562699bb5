#include "lab/SendRun.h"

#include "lab/Data.h"
#include "lab/rules/TempNames.h"
#include "order/rules/Captions.h"
#include "order/rules/Order.h"
#include "platform/AppDir.h"
#include "platform/Files.h"
#include "platform/Guarded.h"
#include "platform/image/Codecs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kInvalidFile = QStringLiteral("Nieprawidłowy plik.");

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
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

// --- the reports -----------------------------------------------------------

void SendRun::status(const QString& text) const
{
    report([text](SendView& v) { v.sendStatus(text); });
}

void SendRun::barMulti(int position, int maximum) const
{
    report([position, maximum](SendView& v) { v.sendBarMulti(position, maximum); });
}

void SendRun::barSmall(int position, qint64 maximum) const
{
    report([position, maximum](SendView& v) { v.sendBarSmall(position, maximum); });
}

void SendRun::moveItem(int k, const QString& newPath)
{
    SourcePhoto& photo = in_.source[size_t(k)];
    const QString oldPath = photo.path;
    photo.path = newPath;
    photo.NameCaption = fileNameOf(newPath);
    const int j = k - s_;
    if (j >= 0 && j < int(queue_.size()))
        queue_[size_t(j)] = newPath;
    report([k, j, oldPath, newPath](SendView& v) { v.sendPhotoMoved(k, j, oldPath, newPath); });
}

// --- the run ---------------------------------------------------------------

bool SendRun::cancelled() const
{
    return t_.State.Cancelled || t_.stopRequested();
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
    in_ = job_.inputs;
    t_.setTimings({});

    SendState& state = t_.State;
    state.PhotoCount = int(in_.queue.size());
    dm_.Uploading = false;
    if (in_.MailOnlyEdition) {
        state.PrepareOrder = false;
        state.ArchiveOrder = false;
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
    const bool whole = zk::guarded("SendRun", [this, &state, &step] {
        if (state.PrepareOrder)
            step = prepare();
        if (step == Step::Go && state.ArchiveOrder)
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
    t_.State.PrepareOrder = false;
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
        report([](SendView& v) { v.sendBarMultiStep(); });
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
        const std::optional<QByteArray> jpeg = zk::convertToJpeg(photo.path, 96);
        if (!jpeg)
            return Prepared::Unreadable;
        if (const zk::FileWrite written = zk::writeFileChecked(names->workingCopy, *jpeg); !written) {
            qWarning("SendRun: cannot write %s (%s)", qPrintable(names->workingCopy), qPrintable(written.error));
            return Prepared::Unreadable;
        }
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
    t_.State.ArchiveOrder = false;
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
        report([](SendView& v) { v.sendBarMultiStep(); });
    }
    barMulti(0);
    return Step::Go;
}

void SendRun::end()
{
    dm_.Uploading = false;
    if (!t_.State.Cancelled && queue_.empty())
        dm_.SendFinished = true;
    // The window's end of the run; the thread waits for it.
    const int total = t_.State.PhotoCount;
    const bool closeAfterSend = t_.State.CloseAfterSend;
    SendView* view = job_.view;
    // A photo the upload could not read stays named on the status line, so the
    // customer knows which one is held back.
    t_.Synchronize([context = job_.context, view, total, closeAfterSend, reason = brokenOff_] {
        if (!context || !view)
            return;
        view->sendRunEnded(total, closeAfterSend);
        if (!reason.isEmpty())
            view->sendStatus(reason);
    });
}
