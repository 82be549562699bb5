/*
 * Performs blocking HTTP GET, HEAD and POST requests with libcurl, each driven through its own
 * multi handle. This lets Impl::perform check for cancellation, watch the upload and apply its own
 * time limits between polls. Impl keeps the settings under one mutex, a cookie share guarded by
 * one mutex per data kind, and a pool of idle Sessions reused between requests. Each request
 * copies the settings and progress callbacks, borrows a Session, points libcurl's callbacks at a
 * Transfer on its stack, runs the loop, classifies the outcome and returns the Session to the
 * pool. Upload progress counts bytes the peer has acknowledged, read from the TCP socket's
 * counters. A CancelToken interrupts a waiting poll through wakers that requests attach to it.
 */
#include "platform/net/HttpClient.h"

#include "platform/text/Win1250.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace zk {

// ---------------------------------------------------------------- CancelToken

void CancelToken::cancel()
{
    // The flag is set before the wakers run, so a loop woken by them already sees the cancellation
    // when it checks.
    cancelled_.store(true);
    // Wakers run with the mutex held. A detach therefore cannot return while that request's waker
    // is still running.
    std::lock_guard lock(mutex_);
    for (auto& waker : wakers_)
        waker.second();
}

void CancelToken::reset()
{
    // Only the flag is cleared; wakers attached meanwhile stay attached.
    cancelled_.store(false);
}

std::uint64_t CancelToken::attach(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    // Each waker gets a new id, so a request detaches only its own waker even when several
    // requests share one token.
    const std::uint64_t id = nextId_++;
    wakers_.emplace_back(id, std::move(wake));
    return id;
}

void CancelToken::detach(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    // An id that is not attached removes nothing.
    std::erase_if(wakers_, [id](const auto& w) { return w.first == id; });
}

// ---------------------------------------------------------------- helpers

QString cleanHeaderValue(const QString& value)
{
    // C0 control characters and DEL are dropped, so a CR or LF cannot split a header line; every
    // other character, including non-ASCII, is kept. Example: "a\r\nb" becomes "ab".
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        out.append(c);
    }
    return out;
}

namespace {

using Clock = std::chrono::steady_clock;

void globalInit()
{
    static std::once_flag once;
    // curl_global_init runs exactly once, before the first share or easy handle is created, even
    // when several clients are built at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<QDateTime> parseHttpDate(const QByteArray& value)
{
    const time_t t = curl_getdate(value.constData(), nullptr);
    // curl_getdate returns -1 for text it cannot parse, which becomes an empty value.
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC);
}

enum class Method { Get, Head, Post };

// Copied whole for each request, so a request runs with one consistent set of settings.
struct Settings {
    QString user;
    QString password;
    QString proxyHost;
    int proxyPort = 0;
    QString userAgent = QStringLiteral("Zenkavo");
    HttpLimits limits;
};

// The socket's local port in host byte order, or -1 when getsockname fails or the address is
// neither IPv4 nor IPv6.
int localPortOf(curl_socket_t fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// What the peer has acknowledged of a connection, and what the socket still
// holds unacknowledged (sent or not).
struct SocketState {
    qint64 acked = 0;
    qint64 unacked = 0;
};

std::optional<SocketState> socketState(curl_socket_t fd)
{
    tcp_info info{};
    socklen_t len = sizeof info;
    // The length check rejects a tcp_info that the kernel filled only partly, without
    // tcpi_bytes_acked.
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return std::nullopt;
    int queued = 0;
    // SIOCOUTQ gives the bytes still in the socket's send queue.
    if (ioctl(fd, SIOCOUTQ, &queued) != 0)
        return std::nullopt;
    return SocketState{static_cast<qint64>(info.tcpi_bytes_acked), static_cast<qint64>(queued)};
}

// The state of one request, reached from libcurl's callbacks.
struct Transfer {
    CURL* easy = nullptr;
    const HttpProgress* progress = nullptr;
    const CancelToken* token = nullptr;
    HttpClient::BodyReader reader;
    bool head = false;
    qint64 uploadSize = 0;
    qint64 uploadOffset = 0; // bytes of the body handed to libcurl
    // Set by onRead when the reader returns nothing, an error or more than was asked for.
    bool readerFailed = false;
    // writeBegun and writeEnded bracket the Write progress phase; readBegun opens the Read phase.
    // perform uses them to end each phase once.
    bool writeBegun = false;
    bool writeEnded = false;
    bool readBegun = false;
    // The largest body accepted, checked against Content-Length and against the bytes stored.
    qint64 maxAnswer = 0;
    // Set when the answer was refused for size, so perform reports TooLarge rather than the write
    // error libcurl returns.
    bool tooLarge = false;
    HttpResult result;

    // The request's connection: the sockets libcurl opened for it, the one
    // in use (found by its local port), and the connection's counts when the
    // request began on it.
    std::vector<curl_socket_t> sockets;
    curl_socket_t socket = CURL_SOCKET_BAD;
    int localPort = -1;
    // tcpi_bytes_acked when this request started. Bytes acknowledged earlier on a reused
    // connection therefore do not count as body.
    qint64 ackedBase = 0;
    // libcurl's request-size count when the request started. followBody takes any growth beyond it
    // as header bytes.
    qint64 headerBase = 0;
    bool started = false;                        // the request is on its connection
    qint64 bodyAcked = 0;                        // bytes of the body the peer acknowledged
    Clock::time_point movedAt;                   // the last time more of the body was acknowledged
    std::optional<Clock::time_point> answerFrom; // the answer's deadline counts from here

    bool cancelled() const { return token && token->cancelled(); }
    // True while a body is still going out and no answer deadline has started.
    bool sending() const { return started && uploadSize > 0 && !writeEnded && !answerFrom; }

    std::optional<SocketState> connection()
    {
        // The cached socket is checked again by local port on each call, and any port other than
        // the request's makes it search again. A localPort of 0 or less matches no socket.
        if (socket == CURL_SOCKET_BAD || localPortOf(socket) != localPort) {
            socket = CURL_SOCKET_BAD;
            for (const curl_socket_t fd : sockets) {
                if (localPort > 0 && localPortOf(fd) == localPort) {
                    socket = fd;
                    break;
                }
            }
        }
        if (socket == CURL_SOCKET_BAD)
            return std::nullopt;
        return socketState(socket);
    }

    // A new request on its connection (the first, or one after a redirect).
    void start(int port)
    {
        localPort = port;
        socket = CURL_SOCKET_BAD;
        const std::optional<SocketState> state = connection();
        // Without socket counters the base stays 0, and followBody then uses the offset handed to
        // libcurl.
        ackedBase = state ? state->acked : 0;
        curl_off_t sent = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &sent);
        headerBase = static_cast<qint64>(sent);
        started = true;
        movedAt = Clock::now();
        bodyAcked = 0;
        // The Write phase begins only on the first start. After a redirect, bodyAcked starts again
        // at zero for the new request.
        if (uploadSize > 0 && !writeBegun) {
            writeBegun = true;
            begin(WorkMode::Write, uploadSize);
        }
        // Without a body, the answer deadline counts from the moment the request starts.
        if (uploadSize <= 0 && !answerFrom)
            answerFrom = movedAt;
    }

    // Follows what the peer has acknowledged of the body. Without the
    // socket's counts, the bytes handed over stand in for them.
    void followBody()
    {
        if (!sending())
            return;
        // Fallback when the socket cannot be read: the bytes given to libcurl count as
        // acknowledged.
        qint64 acked = uploadOffset;
        if (const std::optional<SocketState> state = connection()) {
            // libcurl's own count of the body written to the socket (its
            // upload buffer may hold more of what it has read from us).
            curl_off_t written = 0;
            curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &written);
            curl_off_t sent = 0;
            curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &sent);
            const qint64 headers = static_cast<qint64>(sent) - headerBase;
            // Example: the peer acknowledged 10,300 bytes since ackedBase, headers grew by 300,
            // and libcurl wrote 8,000 body bytes. The result is clamp(10,000, 0, 8,000) = 8,000.
            acked = std::clamp<qint64>(state->acked - ackedBase - headers, 0, static_cast<qint64>(written));
            // A whole body written with an empty send queue has all arrived, even when the
            // subtraction above comes out lower.
            if (written >= uploadSize && state->unacked == 0)
                acked = uploadSize;
        }
        // Progress and movedAt move only forward, so the idle clock restarts only when more of the
        // body is acknowledged.
        if (acked > bodyAcked) {
            bodyAcked = acked;
            movedAt = Clock::now();
            advance(WorkMode::Write, bodyAcked);
        }
        // With the whole body acknowledged, the Write phase ends and the answer deadline starts.
        if (bodyAcked >= uploadSize) {
            writeEnded = true;
            end(WorkMode::Write);
            answerFrom = Clock::now();
        }
    }

    // The first byte of an answer: what went out of the body is final.
    void answerBegins()
    {
        // Runs once per transfer; every header line after the first returns here at once.
        if (answerFrom)
            return;
        followBody();
        // A body still in flight when the answer starts ends its Write phase at what had been
        // acknowledged.
        if (writeBegun && !writeEnded) {
            writeEnded = true;
            end(WorkMode::Write);
        }
        answerFrom = Clock::now();
    }

    // At the end of a transfer that libcurl completed: a body it sent whole
    // has arrived, whether or not its acknowledgement was seen in time.
    void finishBody()
    {
        // Acts only when libcurl took the whole body from the reader and the Write phase is still
        // open.
        if (!writeBegun || writeEnded || uploadOffset < uploadSize)
            return;
        if (bodyAcked < uploadSize) {
            bodyAcked = uploadSize;
            advance(WorkMode::Write, bodyAcked);
        }
        writeEnded = true;
        end(WorkMode::Write);
    }

    void begin(WorkMode mode, qint64 expected)
    {
        if (progress->workBegin)
            progress->workBegin(mode, expected);
    }
    void advance(WorkMode mode, qint64 count)
    {
        if (progress->work)
            progress->work(mode, count);
    }
    void end(WorkMode mode)
    {
        if (progress->workEnd)
            progress->workEnd(mode);
    }
};

// libcurl calls this once per header line, including the status line of every answer in a redirect
// chain. Returning anything but n aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->answerBegins();
    QByteArray line(data, static_cast<qsizetype>(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or an interim answer): forget the last one's headers.
        t->result.statusLine = line;
        t->result.date.reset();
        t->result.lastModified.reset();
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return n;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // A HEAD answer announces the length of a body that is never sent, so the limit is skipped for
    // it.
    if (name == "content-length" && !t->head) {
        // Refused before a byte of it is stored.
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // Returning 0 makes libcurl abort. tooLarge lets perform report the size instead of the
        // write error.
        if (ok && length > t->maxAnswer) {
            t->tooLarge = true;
            return 0;
        }
    }
    // A date that cannot be parsed leaves the field empty.
    if (name == "date")
        t->result.date = parseHttpDate(value);
    else if (name == "last-modified")
        t->result.lastModified = parseHttpDate(value);
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->cancelled())
        return 0; // ends the transfer with a write error
    // Checked before appending, so the stored body never passes maxAnswer. Example: limit 1,000,
    // 900 stored, chunk of 200: refused.
    if (t->result.body.size() + static_cast<qint64>(n) > t->maxAnswer) {
        t->tooLarge = true;
        return 0;
    }
    if (!t->readBegun) {
        t->readBegun = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // An unknown length (-1) or zero is announced as 0 expected bytes.
        t->begin(WorkMode::Read, length > 0 ? static_cast<qint64>(length) : 0);
    }
    t->result.body.append(data, static_cast<qsizetype>(n));
    // Progress gets the running total of stored bytes, not the chunk size.
    t->advance(WorkMode::Read, t->result.body.size());
    return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled())
        return CURL_READFUNC_ABORT;
    const qint64 total = t->uploadSize;
    // `want` is bounded by what remains of the announced size. When nothing remains, returning 0
    // tells libcurl the body is over.
    const qint64 want = std::min<qint64>(static_cast<qint64>(size * count), total - t->uploadOffset);
    qint64 n = 0;
    if (want > 0) {
        // A missing reader counts as a failed read.
        n = t->reader ? t->reader(t->uploadOffset, buffer, want) : -1;
        if (n <= 0 || n > want) {
            // The body ends before its announced length (or the reader gave up):
            // never let the server take a short body for a whole one.
            t->readerFailed = true;
            return CURL_READFUNC_ABORT;
        }
        t->uploadOffset += n;
    }
    return static_cast<size_t>(n);
}

int onSocket(void* user, curl_socket_t fd, curlsocktype)
{
    auto* t = static_cast<Transfer*>(user);
    if (t)
        t->sockets.push_back(fd);
    return CURL_SOCKOPT_OK;
}

// libcurl calls this once a connection is set up or reused and before the request goes out. It
// gives the local port the request uses.
int onRequestStart(void* user, char*, char*, int, int localPort)
{
    auto* t = static_cast<Transfer*>(user);
    if (t)
        t->start(localPort);
    return CURL_PREREQFUNC_OK;
}

int onSeek(void* user, curl_off_t offset, int origin)
{
    auto* t = static_cast<Transfer*>(user);
    // libcurl seeks to send the body again. Only absolute offsets within the body are accepted,
    // and moving uploadOffset back also rewinds the fallback progress count.
    if (origin != SEEK_SET || offset < 0 || offset > t->uploadSize)
        return CURL_SEEKFUNC_CANTSEEK;
    t->uploadOffset = static_cast<qint64>(offset);
    return CURL_SEEKFUNC_OK;
}

// One easy handle with its own multi handle (which keeps its connections).
// The options every request shares are set once; the others by each request.
// (No curl_easy_reset between requests: the cookie engine would have to be
// switched on again each time, and this libcurl leaks its cookie file list then.)
struct Session {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    explicit Session(CURLSH* share) : easy(curl_easy_init()), multi(curl_multi_init())
    {
        if (!easy)
            return;
        if (share)
            curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookie engine on, jar in memory
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // At most 15 redirects are followed; more ends the transfer with a libcurl error.
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 15L);
        // Keeps libcurl from using signals, which handles running on several threads require.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Basic authentication only: the credentials go with the first request, without a
        // challenge round trip.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeek);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, onSocket);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onRequestStart);
    }
    ~Session()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // An idle handle keeps no pointer into a finished request.
    void forgetRequest()
    {
        // Each pointer set by perform refers to that call's stack frame, so all are cleared before
        // the handle goes back to the pool.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, nullptr);
    }
};

struct CurlList {
    curl_slist* list = nullptr;
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
    ~CurlList() { curl_slist_free_all(list); }
};

} // namespace

// ---------------------------------------------------------------- HttpClient

struct HttpClient::Impl {
    mutable std::mutex mutex; // settings and progress
    Settings settings;
    HttpProgress progress;

    CURLSH* share = nullptr;
    // One mutex per libcurl data kind, indexed by curl_lock_data.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

    std::mutex poolMutex;
    // Sessions returned by finished requests. Each keeps its multi handle's connections for the
    // next request.
    std::vector<std::unique_ptr<Session>> idle;

    // Takes the most recently released session. A new one is built outside the pool lock, and one
    // whose handles failed is destroyed by its unique_ptr.
    std::unique_ptr<Session> acquire()
    {
        {
            std::lock_guard lock(poolMutex);
            if (!idle.empty()) {
                auto s = std::move(idle.back());
                idle.pop_back();
                return s;
            }
        }
        auto s = std::make_unique<Session>(share);
        if (!s->easy || !s->multi)
            return nullptr;
        return s;
    }

    void release(std::unique_ptr<Session> s)
    {
        // Every returned session is kept, so the pool grows to the highest number of requests that
        // ran at once.
        std::lock_guard lock(poolMutex);
        idle.push_back(std::move(s));
    }

    HttpResult perform(Method method, const QString& url, qint64 bodySize, HttpClient::BodyReader reader,
                       const QString& contentType, const CancelToken* token, AnswerKind kind);
};

namespace {

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    // `user` is &shareLocks. The access kind is ignored, so shared reads of the same data wait for
    // each other too.
    auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
    (*locks)[static_cast<size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void* user)
{
    auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
    (*locks)[static_cast<size_t>(data)].unlock();
}

} // namespace

HttpClient::HttpClient() : d_(std::make_unique<Impl>())
{
    // libcurl is set up before the share is created.
    globalInit();
    d_->share = curl_share_init();
    // Without a share, each session keeps its own cookie jar.
    if (d_->share) {
        curl_share_setopt(d_->share, CURLSHOPT_LOCKFUNC, lockShare);
        curl_share_setopt(d_->share, CURLSHOPT_UNLOCKFUNC, unlockShare);
        curl_share_setopt(d_->share, CURLSHOPT_USERDATA, &d_->shareLocks);
        // Only cookies are shared between sessions; connections stay with each session's multi
        // handle.
        curl_share_setopt(d_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
}

HttpClient::~HttpClient()
{
    d_->idle.clear(); // every handle lets go of the share first
    if (d_->share)
        curl_share_cleanup(d_->share);
}

void HttpClient::setCredentials(const QString& user, const QString& password)
{
    std::lock_guard lock(d_->mutex);
    d_->settings.user = user;
    d_->settings.password = password;
}

QString HttpClient::user() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.user;
}

QString HttpClient::password() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.password;
}

void HttpClient::setProxy(const QString& host, int port)
{
    std::lock_guard lock(d_->mutex);
    d_->settings.proxyHost = host;
    d_->settings.proxyPort = port;
}

QString HttpClient::proxyHost() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.proxyHost;
}

int HttpClient::proxyPort() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.proxyPort;
}

void HttpClient::setUserAgent(const QString& userAgent)
{
    std::lock_guard lock(d_->mutex);
    // Control characters are removed here, and again when each request is sent.
    d_->settings.userAgent = cleanHeaderValue(userAgent);
}

QString HttpClient::userAgent() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.userAgent;
}

void HttpClient::setLimits(const HttpLimits& limits)
{
    std::lock_guard lock(d_->mutex);
    d_->settings.limits = limits;
}

HttpLimits HttpClient::limits() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.limits;
}

void HttpClient::setProgress(HttpProgress progress)
{
    std::lock_guard lock(d_->mutex);
    d_->progress = std::move(progress);
}

HttpResult HttpClient::get(const QString& url, const CancelToken* cancel, AnswerKind kind)
{
    return d_->perform(Method::Get, url, 0, {}, {}, cancel, kind);
}

HttpResult HttpClient::head(const QString& url, const CancelToken* cancel)
{
    return d_->perform(Method::Head, url, 0, {}, {}, cancel, AnswerKind::Short);
}

HttpResult HttpClient::post(const QString& url, const QByteArray& body, const QString& contentType,
                            const CancelToken* cancel, AnswerKind kind)
{
    // The reader holds a shared reference to the array: no copy of the bytes.
    BodyReader reader = [body](qint64 offset, char* buffer, qint64 n) -> qint64 {
        // Example: body 100 bytes, offset 80, n 64 gives 20. An offset at or past the end gives 0,
        // which onRead treats as a failed read.
        const qint64 count = std::clamp<qint64>(body.size() - offset, 0, n);
        if (count > 0)
            std::memcpy(buffer, body.constData() + offset, static_cast<size_t>(count));
        return count;
    };
    return d_->perform(Method::Post, url, body.size(), std::move(reader), contentType, cancel, kind);
}

HttpResult HttpClient::post(const QString& url, qint64 size, BodyReader reader, const QString& contentType,
                            const CancelToken* cancel, AnswerKind kind)
{
    // A negative size or an empty reader is refused before any network work, with outcome left at
    // its default.
    if (size < 0 || !reader) {
        HttpResult r;
        r.error = QStringLiteral("no body to send");
        return r;
    }
    return d_->perform(Method::Post, url, size, std::move(reader), contentType, cancel, kind);
}

HttpResult HttpClient::Impl::perform(Method method, const QString& url, qint64 bodySize, HttpClient::BodyReader reader,
                                     const QString& contentType, const CancelToken* token, AnswerKind kind)
{
    // The settings are copied under the mutex. Changes made during a request do not affect it, and
    // the progress callbacks run without the lock held.
    Settings s;
    HttpProgress events;
    {
        std::lock_guard lock(mutex);
        s = settings;
        events = progress;
    }

    const HttpLimits& limits = s.limits;
    const std::chrono::milliseconds answerLimit = kind == AnswerKind::Upload ? limits.uploadAnswer : limits.answer;

    Transfer t;
    // `events` and `t` live in this frame, and forgetRequest clears the handle's pointers to them
    // before the session is released.
    t.progress = &events;
    t.token = token;
    t.head = method == Method::Head;
    // Catalogue answers have their own byte limit; every other kind uses shortAnswerBytes.
    t.maxAnswer = kind == AnswerKind::Catalogue ? limits.catalogueBytes : limits.shortAnswerBytes;
    if (t.cancelled()) {
        t.result.outcome = HttpOutcome::Cancelled;
        t.result.error = QStringLiteral("cancelled");
        return std::move(t.result);
    }
    // Spaces and other characters a URL may not hold are encoded.
    const QUrl parsed(url, QUrl::TolerantMode);
    // An address without a host is refused before a handle is taken from the pool.
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        t.result.error = QStringLiteral("not a valid address: ") + url;
        return std::move(t.result);
    }
    const QByteArray encodedUrl = parsed.toEncoded();

    std::unique_ptr<Session> session = acquire();
    if (!session) {
        t.result.error = QStringLiteral("libcurl could not create a handle");
        return std::move(t.result);
    }
    CURL* easy = session->easy;
    CURLM* multi = session->multi;
    t.easy = easy;
    // The error buffer lives on this stack. It is registered for this request only and unset again
    // by forgetRequest.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_URL, encodedUrl.constData());
    // POST requests go out as HTTP/1.0, GET and HEAD as HTTP/1.1.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     method == Method::Post ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                            : static_cast<long>(CURL_HTTP_VERSION_1_1));
    const QByteArray agent = toWin1250(cleanHeaderValue(s.userAgent));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());

    CurlList headers;
    headers.add("Accept: text/html, */*");
    // An empty Expect header keeps libcurl from adding "Expect: 100-continue", so the body follows
    // the headers without waiting for the server.
    headers.add("Expect:");
    if (method == Method::Post && !contentType.isEmpty())
        headers.add("Content-Type: " + cleanHeaderValue(contentType).toUtf8());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);

    // Basic only: sent with the first request, no round trip for a challenge.
    const QByteArray userBytes = toWin1250(s.user);
    const QByteArray passwordBytes = toWin1250(s.password);
    // With no user name, null options clear the credentials a previous request left on the reused
    // handle.
    const bool authenticate = !s.user.isEmpty();
    curl_easy_setopt(easy, CURLOPT_USERNAME, authenticate ? userBytes.constData() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, authenticate ? passwordBytes.constData() : nullptr);
    // An empty proxy also keeps the environment's proxy variables out.
    const QByteArray proxyBytes = s.proxyHost.trimmed().toUtf8();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyBytes.constData());
    // The port is 0 when no proxy is set.
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, proxyBytes.isEmpty() ? 0L : static_cast<long>(s.proxyPort));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));

    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &t);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    // A body goes out on a connection of its own, so the socket that carries
    // it is the one opened for it.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, method == Method::Post ? 1L : 0L);
    switch (method) {
    case Method::Get:
        // CURLOPT_HTTPGET puts the reused handle back to GET after an earlier POST or HEAD.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Head:
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case Method::Post:
        t.reader = std::move(reader);
        t.uploadSize = bodySize;
        curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The announced size is the exact body length; onRead aborts if the reader cannot supply
        // it.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.uploadSize));
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
        break;
    }

    std::uint64_t wakeId = 0;
    // attach and detach change the token, so the const pointer is cast.
    auto* cancelToken = const_cast<CancelToken*>(token);
    if (cancelToken)
        wakeId = cancelToken->attach([multi] { curl_multi_wakeup(multi); });

    curl_multi_add_handle(multi, easy);
    bool cancelled = false;
    bool idleTimedOut = false;
    bool answerTimedOut = false;
    bool multiFailed = false;
    for (;;) {
        if (t.cancelled()) {
            cancelled = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        // No running transfer means libcurl has finished, with or without an error; the result is
        // read from its messages below.
        if (running == 0)
            break;
        if (t.cancelled()) {
            cancelled = true;
            break;
        }
        t.followBody();
        const auto now = Clock::now();
        // Without a running deadline, the loop still wakes once a second to check cancellation.
        long long waitMs = 1000;
        if (t.sending()) {
            // Acknowledgements arrive without waking libcurl: look often.
            const auto left = limits.idle - std::chrono::duration_cast<std::chrono::milliseconds>(now - t.movedAt);
            if (left.count() <= 0) {
                idleTimedOut = true;
                break;
            }
            // Example: idle limit 30,000 ms and the last acknowledgement 29,980 ms ago gives a 20
            // ms wait. After 30,000 ms without one, the request times out.
            waitMs = std::min<long long>(left.count(), 50);
        } else if (t.answerFrom) {
            const auto left = answerLimit - std::chrono::duration_cast<std::chrono::milliseconds>(now - *t.answerFrom);
            if (left.count() <= 0) {
                answerTimedOut = true;
                break;
            }
            waitMs = std::min<long long>(left.count(), 1000);
        }
        // At least 1 ms, so a deadline about to pass does not make the loop spin.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(waitMs, 1)), nullptr);
    }

    CURLcode code = CURLE_OK;
    bool finished = false;
    int pending = 0;
    // All pending messages are read; only a DONE message for this handle gives the result.
    while (CURLMsg* msg = curl_multi_info_read(multi, &pending)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
            code = msg->data.result;
            finished = true;
        }
    }
    long status = 0;
    // The status code is read before the handle leaves the multi handle.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    if (cancelToken)
        cancelToken->detach(wakeId);
    // A cancel that arrives after the loop ended still decides the outcome.
    cancelled = cancelled || t.cancelled();

    // Only a transfer libcurl completed without error counts a body with unseen acknowledgements
    // as fully sent.
    if (finished && code == CURLE_OK && !cancelled)
        t.finishBody();
    // Each opened progress phase is ended once, whatever the outcome.
    if (t.writeBegun && !t.writeEnded)
        t.end(WorkMode::Write);
    if (t.readBegun)
        t.end(WorkMode::Read);

    HttpResult& r = t.result;
    r.status = static_cast<int>(status);
    if (r.status == 0)
        r.statusLine.clear();
    // The order decides the outcome. Cancellation comes first, then the two deadlines, then the
    // size limit, then libcurl's own results. A size refusal therefore reports TooLarge and not
    // libcurl's write error.
    if (cancelled) {
        r.outcome = HttpOutcome::Cancelled;
        r.error = QStringLiteral("cancelled");
    } else if (idleTimedOut) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = QStringLiteral("no byte of the body acknowledged for %1 ms (%2 of %3 arrived)")
                      .arg(limits.idle.count())
                      .arg(t.bodyAcked)
                      .arg(t.uploadSize);
    } else if (answerTimedOut) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = QStringLiteral("no whole answer within %1 ms").arg(answerLimit.count());
    } else if (t.tooLarge) {
        r.outcome = HttpOutcome::TooLarge;
        r.error = QStringLiteral("the answer is longer than %1 bytes").arg(t.maxAnswer);
    } else if (multiFailed || !finished) {
        r.outcome = HttpOutcome::Failed;
        r.error = QStringLiteral("libcurl multi interface failed");
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    } else if (t.readerFailed) {
        r.outcome = HttpOutcome::Failed;
        r.error = QStringLiteral("the body ended before its announced length");
    } else if (code != CURLE_OK) {
        r.outcome = HttpOutcome::Failed;
        r.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    } else if (r.status >= 200 && r.status < 300) {
        r.outcome = HttpOutcome::Ok;
    } else {
        r.outcome = HttpOutcome::Refused;
        r.error = QString::fromLatin1(r.statusLine);
    }

    if (r.outcome == HttpOutcome::TimedOut || r.outcome == HttpOutcome::TooLarge) {
        // An answer not taken whole is no answer.
        r.status = 0;
        r.statusLine.clear();
        r.body.clear();
        r.body.squeeze();
    }

    // The request's pointers are cleared before the session can be taken by another thread.
    session->forgetRequest();
    release(std::move(session));
    return std::move(t.result);
}

} // namespace zk
