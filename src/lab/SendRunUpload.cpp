// The upload phase of a send run: the server, the order session and one
// multipart POST per queued photo. The next photo is prepared on a worker
// while the current one is on its way, and each photo's body is built once
// and streamed again on every try.
#include "lab/SendRun.h"

#include "lab/Data.h"
#include "lab/rules/Upload.h"
#include "lab/rules/UploadPhoto.h"
#include "lab/rules/UploadServers.h"
#include "platform/AppDir.h"
#include "platform/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <future>

namespace {

// Everything one photo's preparation needs, by value: it runs on a worker.
struct UploadJob {
    QString path;
    int sourceIndex = 0;
    OrderOptions options;
    UploadBodyInput body; // every field but the photo, the thumbnail and the name
    QString formatCaption;
    QString carriedSurface;
    bool autoLevels = false;
    bool mailOnly = false;
};

struct PreparedUpload {
    std::optional<UploadBody> body;
    QString error;
    qint64 prepareNs = 0;
};

PreparedUpload prepareUpload(UploadJob job)
{
    QElapsedTimer clock;
    clock.start();
    PreparedUpload out;
    const UploadFormat format = SplitUploadFormat(job.formatCaption, job.carriedSurface);
    const UploadPhoto photo = PrepareUploadPhoto({job.path, format.format, job.autoLevels, job.mailOnly});
    if (!photo.ok()) {
        out.error = photo.error;
    } else {
        UploadBodyInput& in = job.body;
        in.uploadName = UploadName(job.path, job.sourceIndex);
        in.photo = photo.photo;
        in.thumbnail = photo.thumbnail;
        in.format = format.format;
        in.surface = format.surface;
        UploadBodyResult built = BuildUploadBody(job.options, in);
        if (built.ok())
            out.body = std::move(built.body);
        else
            out.error = built.error;
    }
    out.prepareNs = clock.nsecsElapsed();
    return out;
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

void deleteOrderDescriptions()
{
    zk::removeMatching(zk::AppFile(QStringLiteral("Temp")), QStringLiteral("*.ftn"));
}

} // namespace

SendRun::Step SendRun::upload()
{
    barMulti(0, int(queue_.size()));
    dm_.Uploading = false;

    // The server.
    const QString serversFile = zk::AppFile(QStringLiteral("serwery.xml"));
    const std::optional<ServerList> servers = LoadServerList(serversFile);
    if (!servers) {
        QFile::remove(serversFile);
        SendView* view = job_.view;
        t_.Synchronize([context = job_.context, view] {
            if (context && view)
                view->sendMessage(QStringLiteral("Brak pliku z serwerami lub plik zawiera błędy !!!"));
        });
        status(QStringLiteral("Nieprawidłowy plik."));
        return Step::Stop;
    }
    const std::optional<ServerRow> server =
        ChooseUploadServer(*servers, in_.options.PaperCode, in_.ServiceKind, in_.LabBrand);
    status(QStringLiteral("Wysyłanie do domyślnego serwera."));
    if (!server) {
        qWarning("SendRun: no server takes this order");
        return Step::Go;
    }

    // The order session, once per run.
    const zk::HttpResult session =
        dm_.HTTP.get(SessionUrl(*server, in_.NewOrderSession, in_.ProgramVersion), &dm_.SendCancel);
    if (!session.ok()) {
        qWarning("SendRun: no order session: %s", qPrintable(session.error));
        return Step::Go;
    }
    const int sessionId = SessionAnswer(session.body);
    dm_.Session.SessionId = sessionId;

    UploadBodyInput fields;
    fields.SessionId = sessionId;
    fields.place = place_;
    fields.ProgramVersion = in_.ProgramVersion;

    // Queue item j stands for source item s + (photos accepted in this run) + j.
    int accepted = 0;
    const auto launch = [&](size_t j) -> std::future<PreparedUpload> {
        UploadJob job;
        job.path = queue_[j];
        job.sourceIndex = s_ + accepted + int(j);
        job.options = in_.options;
        job.body = fields;
        job.mailOnly = in_.MailOnlyEdition;
        if (job.sourceIndex < int(in_.source.size())) {
            const SourcePhoto& photo = in_.source[size_t(job.sourceIndex)];
            job.formatCaption = photo.FormatCaption;
            job.carriedSurface = carriedSurface(job.sourceIndex);
            job.body.FormatName = photo.FormatName;
            job.body.CopiesCaption = photo.CopiesCaption;
            job.body.WantProfile = photo.WantProfile;
            job.autoLevels = photo.WantAutoLevels && !photo.AutoLevelsBaked;
        }
        return std::async(std::launch::async, prepareUpload, std::move(job));
    };

    const QString url = UploadUrl(*server);
    const int total = t_.State.PhotoCount;
    std::vector<TWysylanie::PhotoTiming> timings;
    std::future<PreparedUpload> current;
    if (!queue_.empty())
        current = launch(0);
    while (!queue_.empty()) {
        const QString path = queue_.front();
        const QString name = fileNameOf(path);
        report([total, left = int(queue_.size())](SendView& v) { v.sendCount(total, left); });
        status(QStringLiteral("Przygotowywanie zdjęcia do wysłania..."));

        TWysylanie::PhotoTiming timing;
        timing.name = name;
        QElapsedTimer clock;
        clock.start();
        PreparedUpload prepared = current.get();
        timing.waitNs = clock.nsecsElapsed();
        timing.prepareNs = prepared.prepareNs;
        // The next photo is made ready while this one travels.
        std::future<PreparedUpload> next;
        if (queue_.size() > 1)
            next = launch(1);
        if (!prepared.body) {
            // Sent as it is, it would reach the lab damaged or as something
            // it is not. The upload breaks off and the run ends with its end
            // step, the photo still at the head of the queue.
            qWarning("SendRun: %s cannot be sent: %s", qPrintable(name), qPrintable(prepared.error));
            brokenOff_ = QStringLiteral("Nieprawidłowy plik: ") + name;
            status(brokenOff_);
            dm_.Uploading = false;
            t_.setTimings(std::move(timings));
            return Step::Go;
        }
        const UploadBody& body = *prepared.body;

        clock.restart();
        bool taken = false;
        auto pause = t_.firstRetryPause();
        for (;;) {
            ++timing.tries;
            status((timing.tries == 1 ? QStringLiteral("Wysyłanie zdjęcia ")
                                      : QStringLiteral("Ponowne wysyłanie zdjęcia ")) +
                   name);
            dm_.MarkTransferStart();
            dm_.Uploading = true;
            barSmall(0, body.size());
            // Streamed from the body's own segments: never copied whole.
            const zk::HttpResult r = dm_.HTTP.post(
                url, body.size(),
                [&body](qint64 offset, char* buffer, qint64 n) { return body.read(offset, buffer, n); },
                QString::fromLatin1(kUploadContentType), &dm_.SendCancel, zk::AnswerKind::Upload);
            barSmall(0);
            // A failed request of any kind reads "error".
            const QByteArray result = r.ok() ? r.statusLine : QByteArray("error");
            taken = result.contains("200 OK");
            if (taken || cancelled())
                break;
            qWarning("SendRun: %s refused (%s); sent again", qPrintable(name),
                     qPrintable(r.ok() ? QString::fromLatin1(result) : r.error));
            status(QStringLiteral("Ponowne wysyłanie zdjęcia ") + name);
            if (!t_.Pause(pause, &dm_.SendCancel) || cancelled())
                break;
            pause = std::min(pause * 2, t_.longestRetryPause());
        }
        timing.transferNs = clock.nsecsElapsed();
        timings.push_back(timing);
        if (taken) {
            report([path](SendView& v) { v.sendPhotoAccepted(path); });
            queue_.pop_front();
            ++accepted;
            current = std::move(next);
        }
        if (queue_.empty() || cancelled())
            break;
    }
    t_.setTimings(std::move(timings));

    if (t_.State.Cancelled)
        status(QStringLiteral("Przerwano wysyłanie zdjęć."));
    deleteOrderDescriptions();
    return Step::Go;
}
