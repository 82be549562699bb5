#include "platform/net/HttpClient.h"

#include "platform/text/Win1250.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zk {

// ---------------------------------------------------------------- CancelToken

void CancelToken::cancel()
{
    cancelled_.store(true);
    std::lock_guard lock(mutex_);
    for (auto& waker : wakers_)
        waker.second();
}

void CancelToken::reset()
{
    cancelled_.store(false);
}

std::uint64_t CancelToken::attach(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    wakers_.emplace_back(id, std::move(wake));
    return id;
}

void CancelToken::detach(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(wakers_, [id](const auto& w) { return w.first == id; });
}

// ---------------------------------------------------------------- helpers

QString cleanHeaderValue(const QString& value)
{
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
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<QDateTime> parseHttpDate(const QByteArray& value)
{
    const time_t t = curl_getdate(value.constData(), nullptr);
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC);
}

enum class Method { Get, Head, Post };

struct Settings {
    QString user;
    QString password;
    QString proxyHost;
    int proxyPort = 0;
    QString userAgent = QStringLiteral("Zenkavo");
    std::chrono::milliseconds connectTimeout = HttpClient::kDefaultConnectTimeout;
    std::chrono::milliseconds idleTimeout = HttpClient::kDefaultIdleTimeout;
};

// The state of one request, reached from libcurl's callbacks.
struct Transfer {
    CURL* easy = nullptr;
    const HttpProgress* progress = nullptr;
    const CancelToken* token = nullptr;
    HttpClient::BodyReader reader;
    qint64 uploadSize = 0;
    qint64 uploadOffset = 0;
    bool readerFailed = false;
    bool writeBegun = false;
    bool writeEnded = false;
    bool readBegun = false;
    Clock::time_point lastActivity;
    HttpResult result;

    bool cancelled() const { return token && token->cancelled(); }
    void touch() { lastActivity = Clock::now(); }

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

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->touch();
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
        return 0;  // ends the transfer with a write error
    t->touch();
    if (!t->readBegun) {
        t->readBegun = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t->begin(WorkMode::Read, length > 0 ? static_cast<qint64>(length) : 0);
    }
    t->result.body.append(data, static_cast<qsizetype>(n));
    t->advance(WorkMode::Read, t->result.body.size());
    return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled())
        return CURL_READFUNC_ABORT;
    t->touch();
    const qint64 total = t->uploadSize;
    if (!t->writeBegun) {
        t->writeBegun = true;
        t->begin(WorkMode::Write, total);
    }
    const qint64 want = std::min<qint64>(static_cast<qint64>(size * count), total - t->uploadOffset);
    qint64 n = 0;
    if (want > 0) {
        n = t->reader ? t->reader(t->uploadOffset, buffer, want) : -1;
        if (n <= 0 || n > want) {
            // The body ends before its announced length (or the reader gave up):
            // never let the server take a short body for a whole one.
            t->readerFailed = true;
            return CURL_READFUNC_ABORT;
        }
        t->uploadOffset += n;
        t->advance(WorkMode::Write, t->uploadOffset);
    }
    if (t->uploadOffset >= total && !t->writeEnded) {
        t->writeEnded = true;
        t->end(WorkMode::Write);
    }
    return static_cast<size_t>(n);
}

int onSeek(void* user, curl_off_t offset, int origin)
{
    auto* t = static_cast<Transfer*>(user);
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
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, jar in memory
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 15L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeek);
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
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, nullptr);
    }
};

struct CurlList {
    curl_slist* list = nullptr;
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
    ~CurlList() { curl_slist_free_all(list); }
};

}  // namespace

// ---------------------------------------------------------------- HttpClient

struct HttpClient::Impl {
    mutable std::mutex mutex;  // settings and progress
    Settings settings;
    HttpProgress progress;

    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<Session>> idle;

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
        std::lock_guard lock(poolMutex);
        idle.push_back(std::move(s));
    }

    HttpResult perform(Method method, const QString& url, qint64 bodySize, HttpClient::BodyReader reader,
                       const QString& contentType, const CancelToken* token);
};

namespace {

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
    (*locks)[static_cast<size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void* user)
{
    auto* locks = static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user);
    (*locks)[static_cast<size_t>(data)].unlock();
}

}  // namespace

HttpClient::HttpClient() : d_(std::make_unique<Impl>())
{
    globalInit();
    d_->share = curl_share_init();
    if (d_->share) {
        curl_share_setopt(d_->share, CURLSHOPT_LOCKFUNC, lockShare);
        curl_share_setopt(d_->share, CURLSHOPT_UNLOCKFUNC, unlockShare);
        curl_share_setopt(d_->share, CURLSHOPT_USERDATA, &d_->shareLocks);
        curl_share_setopt(d_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
}

HttpClient::~HttpClient()
{
    d_->idle.clear();  // every handle lets go of the share first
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
    d_->settings.userAgent = cleanHeaderValue(userAgent);
}

QString HttpClient::userAgent() const
{
    std::lock_guard lock(d_->mutex);
    return d_->settings.userAgent;
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle)
{
    std::lock_guard lock(d_->mutex);
    d_->settings.connectTimeout = connect;
    d_->settings.idleTimeout = idle;
}

void HttpClient::setProgress(HttpProgress progress)
{
    std::lock_guard lock(d_->mutex);
    d_->progress = std::move(progress);
}

HttpResult HttpClient::get(const QString& url, const CancelToken* cancel)
{
    return d_->perform(Method::Get, url, 0, {}, {}, cancel);
}

HttpResult HttpClient::head(const QString& url, const CancelToken* cancel)
{
    return d_->perform(Method::Head, url, 0, {}, {}, cancel);
}

HttpResult HttpClient::post(const QString& url, const QByteArray& body, const QString& contentType,
                            const CancelToken* cancel)
{
    // The reader holds a shared reference to the array: no copy of the bytes.
    BodyReader reader = [body](qint64 offset, char* buffer, qint64 n) -> qint64 {
        const qint64 count = std::clamp<qint64>(body.size() - offset, 0, n);
        if (count > 0)
            std::memcpy(buffer, body.constData() + offset, static_cast<size_t>(count));
        return count;
    };
    return d_->perform(Method::Post, url, body.size(), std::move(reader), contentType, cancel);
}

HttpResult HttpClient::post(const QString& url, qint64 size, BodyReader reader, const QString& contentType,
                            const CancelToken* cancel)
{
    if (size < 0 || !reader) {
        HttpResult r;
        r.error = QStringLiteral("no body to send");
        return r;
    }
    return d_->perform(Method::Post, url, size, std::move(reader), contentType, cancel);
}

HttpResult HttpClient::Impl::perform(Method method, const QString& url, qint64 bodySize,
                                     HttpClient::BodyReader reader, const QString& contentType,
                                     const CancelToken* token)
{
    Settings s;
    HttpProgress events;
    {
        std::lock_guard lock(mutex);
        s = settings;
        events = progress;
    }

    Transfer t;
    t.progress = &events;
    t.token = token;
    if (t.cancelled()) {
        t.result.outcome = HttpOutcome::Cancelled;
        t.result.error = QStringLiteral("cancelled");
        return std::move(t.result);
    }
    // Spaces and other characters a URL may not hold are encoded.
    const QUrl parsed(url, QUrl::TolerantMode);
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
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_URL, encodedUrl.constData());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     method == Method::Post ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                            : static_cast<long>(CURL_HTTP_VERSION_1_1));
    const QByteArray agent = cleanHeaderValue(s.userAgent).toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());

    CurlList headers;
    headers.add("Accept: text/html, */*");
    headers.add("Expect:");
    if (method == Method::Post && !contentType.isEmpty())
        headers.add("Content-Type: " + cleanHeaderValue(contentType).toUtf8());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);

    // Basic only: sent with the first request, no round trip for a challenge.
    const QByteArray userBytes = toWin1250(s.user);
    const QByteArray passwordBytes = toWin1250(s.password);
    const bool authenticate = !s.user.isEmpty();
    curl_easy_setopt(easy, CURLOPT_USERNAME, authenticate ? userBytes.constData() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, authenticate ? passwordBytes.constData() : nullptr);
    // An empty proxy also keeps the environment's proxy variables out.
    const QByteArray proxyBytes = s.proxyHost.trimmed().toUtf8();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, proxyBytes.isEmpty() ? 0L : static_cast<long>(s.proxyPort));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));

    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    switch (method) {
    case Method::Get:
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
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.uploadSize));
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
        break;
    }

    std::uint64_t wakeId = 0;
    auto* cancelToken = const_cast<CancelToken*>(token);
    if (cancelToken)
        wakeId = cancelToken->attach([multi] { curl_multi_wakeup(multi); });

    curl_multi_add_handle(multi, easy);
    t.touch();
    bool cancelled = false;
    bool idleTimedOut = false;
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
        if (running == 0)
            break;
        if (t.cancelled()) {
            cancelled = true;
            break;
        }
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.lastActivity);
        const auto left = s.idleTimeout - quiet;
        if (left.count() <= 0) {
            idleTimedOut = true;
            break;
        }
        const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, 1000));
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }

    CURLcode code = CURLE_OK;
    bool finished = false;
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &pending)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
            code = msg->data.result;
            finished = true;
        }
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(multi, easy);
    if (cancelToken)
        cancelToken->detach(wakeId);
    cancelled = cancelled || t.cancelled();

    if (t.writeBegun && !t.writeEnded)
        t.end(WorkMode::Write);
    if (t.readBegun)
        t.end(WorkMode::Read);

    HttpResult& r = t.result;
    r.status = static_cast<int>(status);
    if (r.status == 0)
        r.statusLine.clear();
    if (cancelled) {
        r.outcome = HttpOutcome::Cancelled;
        r.error = QStringLiteral("cancelled");
    } else if (idleTimedOut) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = QStringLiteral("no byte moved for %1 ms").arg(s.idleTimeout.count());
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

    session->forgetRequest();
    release(std::move(session));
    return std::move(t.result);
}

}  // namespace zk
