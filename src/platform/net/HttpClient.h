#pragma once
// The program's HTTP client over libcurl.
//
// - GET (body as raw bytes), HEAD, and POST of a body of known length streamed
//   from memory or from a reader (never copied whole); GET and HEAD go out as
//   HTTP/1.1, POST as HTTP/1.0, each POST on a connection of its own (so its
//   socket's counts are the body's).
// - Redirects followed, at most 15. One cookie jar for the client's life,
//   shared by every request of the object. Basic authentication sent with the
//   first request once a user name is set. A proxy only when one is set: the
//   environment's proxy variables are never used.
// - Progress events (work begins / progresses / ends, per direction) run as
//   callbacks on the thread that makes the request.
// - A CancelToken passed with a request stops it at once from any thread.
// - One timing model for every request (HttpLimits): a limit on connecting;
//   while the request body goes out, progress is what the peer has
//   acknowledged (the socket's TCP_INFO), and the request fails when nothing
//   more is acknowledged for the idle limit, however long a moving body
//   takes; once the whole request is acknowledged, the answer must be
//   complete within the answer deadline of its kind. Every answer has a size
//   limit by its kind.
//
// Threads: every method may be called from any thread. Each request runs on
// an easy handle of its own for as long as it lasts (handles are pooled and
// reused, keeping their connections), so the window thread and a worker
// thread may each have one request in hand at the same time; the settings
// and the cookie jar are shared. A setting changed while a request runs
// takes effect with the next request.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zk {

// Stops the requests it is passed with. cancel() may be called from any
// thread: a transfer in hand ends at once, and every later request passed
// with the token fails at once until reset(). The token must outlive the
// requests that use it.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();
    void reset();
    bool cancelled() const { return cancelled_.load(); }

    // For waits outside requests: `wake` runs on the cancelling thread at every
    // cancel() until unsubscribe(id). It must not call back into the token.
    std::uint64_t subscribe(std::function<void()> wake) { return attach(std::move(wake)); }
    void unsubscribe(std::uint64_t id) { detach(id); }

private:
    friend class HttpClient;
    // While attached, cancel() calls wake (from the cancelling thread).
    std::uint64_t attach(std::function<void()> wake);
    void detach(std::uint64_t id);

    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> wakers_;
    std::uint64_t nextId_ = 1;
};

// Direction of the bytes a progress event counts.
enum class WorkMode { Read, Write };

// Progress of one request, called on the requesting thread. For a request
// body: begin with its size, progress with the bytes of it the peer has
// acknowledged so far (what has really arrived, not what waits in the
// socket's buffers), end once all of it is acknowledged. Then for an answer body: begin with its announced
// length (0 when not announced), progress with the bytes received so far,
// end. Every begin is followed by its end, also when the request fails.
struct HttpProgress {
    std::function<void(WorkMode mode, qint64 expected)> workBegin;
    std::function<void(WorkMode mode, qint64 count)> work;
    std::function<void(WorkMode mode)> workEnd;
};

enum class HttpOutcome {
    Ok,        // a 2xx answer whose whole body arrived
    Refused,   // a complete answer with a status outside 2xx
    Failed,    // no answer, or an incomplete one
    TimedOut,  // no connection in time, a body that stopped moving, or no whole answer in time
    Cancelled, // stopped through its CancelToken
    TooLarge,  // an answer longer than its kind allows
};

// What kind of answer a request expects: its size limit and its deadline.
enum class AnswerKind {
    Short,     // login, order session, deletion: HttpLimits::shortAnswerBytes, HttpLimits::answer
    Catalogue, // a catalogue document: HttpLimits::catalogueBytes, HttpLimits::answer
    Upload,    // the answer to a photo: HttpLimits::shortAnswerBytes, HttpLimits::uploadAnswer
};

// The limits of every request; tests shorten them.
struct HttpLimits {
    // Connecting (name lookup included).
    std::chrono::milliseconds connect{30'000};
    // While the request goes out: the longest time in which the peer
    // acknowledges no further byte of it.
    std::chrono::milliseconds idle{60'000};
    // From the whole request acknowledged (or the first byte of the answer,
    // when it comes earlier) to the whole answer received.
    std::chrono::milliseconds answer{120'000};
    // The same for a photo: a lab that takes long to answer must not get the
    // same photo twice.
    std::chrono::milliseconds uploadAnswer{300'000};
    qint64 shortAnswerBytes = qint64(1) << 20;
    qint64 catalogueBytes = qint64(16) << 20;
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;                        // status code of the last answer; 0 when none came
    QByteArray statusLine;                 // "HTTP/1.1 200 OK", without the line end; empty when none
    QByteArray body;                       // answer body (GET, POST), as far as it arrived
    std::optional<QDateTime> date;         // Date header of the last answer, UTC
    std::optional<QDateTime> lastModified; // Last-Modified header of the last answer, UTC
    QString error;                         // what went wrong, for a developer
    // TimedOut and TooLarge: the answer is not taken, status 0 and no body.

    bool ok() const { return outcome == HttpOutcome::Ok; }
};

// Removes control characters (below 0x20 and 0x7F), so that text from outside
// (a window caption, a user name) cannot break a header line.
QString cleanHeaderValue(const QString& value);

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Basic credentials for every later request, sent in Windows-1250 (the
    // lab's code page); an empty user name sends none.
    void setCredentials(const QString& user, const QString& password);
    QString user() const;
    QString password() const;
    // An empty host means no proxy at all.
    void setProxy(const QString& host, int port);
    QString proxyHost() const;
    int proxyPort() const;
    // "Zenkavo" until changed; control characters are removed. Sent in
    // Windows-1250, like every other text the lab receives.
    void setUserAgent(const QString& userAgent);
    QString userAgent() const;
    void setLimits(const HttpLimits& limits);
    HttpLimits limits() const;
    // Set once, before requests run.
    void setProgress(HttpProgress progress);

    HttpResult get(const QString& url, const CancelToken* cancel = nullptr, AnswerKind kind = AnswerKind::Short);
    HttpResult head(const QString& url, const CancelToken* cancel = nullptr);
    // The body is sent as it is, with its length; contentType names it
    // (control characters are removed).
    HttpResult post(const QString& url, const QByteArray& body, const QString& contentType,
                    const CancelToken* cancel = nullptr, AnswerKind kind = AnswerKind::Short);

    // Copies up to n bytes of the body from `offset` into `buffer` and returns
    // the count; fewer than asked only at the end. A negative count aborts the
    // request. Called on the requesting thread, from offset 0 again when the
    // body must be sent again (a redirect or a rewind).
    using BodyReader = std::function<qint64(qint64 offset, char* buffer, qint64 n)>;
    // A POST of `size` bytes read from `reader` as the connection takes them,
    // so a large body is never copied whole. A reader that gives fewer bytes
    // than `size` fails the request.
    HttpResult post(const QString& url, qint64 size, BodyReader reader, const QString& contentType,
                    const CancelToken* cancel = nullptr, AnswerKind kind = AnswerKind::Short);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace zk
