/*
 * A loopback HTTP test server built on cpp-httplib that records each request, can be told per
 * script to misbehave, and otherwise answers a few scripts from files in a data folder. Each
 * connection runs on its own thread through serve(). serve() captures the request, asks decide()
 * for a rule, reads the body as that rule requires, records the request, then applies the rule's
 * action or falls through to answer(). answer() checks Basic credentials against users.txt and
 * dispatches by the last path segment. Requests, uploads, deletions, rules, date overrides and
 * order counters share mutex_. wake_ lets every wait end early once stop() sets stopping_; start()
 * must succeed before anything is served.
 */
#include "Server.h"

#include <httplib.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <list>
#include <regex>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace labsim {

namespace {

// Scripts answered by answerCatalogue for GET and HEAD; answer() compares the request's last path
// segment against this list, and each entry is read as a file of the same name from the data
// folder.
const char* const kCatalogues[] = {"serwery.php",   "punkty.xml",      "punktyGadzety.xml", "formaty2p.xml",
                                   "formaty2f.xml", "wiadomoscip.xml", "wiadomoscif.xml"};

// The original Content-Type of the request being served on this thread. The
// pre-routing handler hides a multipart type from the library, which would
// otherwise split the body into parts and never show its raw bytes.
thread_local std::optional<std::string> tlsContentType;

// One thread per connection, so stalled connections never starve the others.
class ConnectionThreads : public httplib::TaskQueue {
public:
    // Reaps finished workers before adding one, so the list holds only live connections rather
    // than every connection ever served. The done flag is set only after fn returns, so a later
    // join on it returns at once.
    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([fn = std::move(fn), done] {
                                fn();
                                done->store(true);
                            }),
                            done});
    }

    // Takes the list out under the lock and joins outside it, so a long-running connection being
    // joined does not hold the mutex against enqueue.
    void shutdown() override
    {
        std::list<Worker> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(threads_);
        }
        for (Worker& w : all)
            w.thread.join();
    }

private:
    // done is shared between the list and the thread's lambda, so the flag stays valid whichever
    // of the two ends first.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Caller holds mutex_. Only threads whose function has returned are joined, so this never
    // waits on a live connection.
    void reapFinished()
    {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Worker> threads_;
};

// Port in host order for IPv4 and IPv6 sockets; any other family gives -1, which matches no bound
// port.
int portOf(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

// The process's connected sockets whose local port is `localPort` (and, when
// given, whose peer port is `remotePort`): the server's side of its connections.
std::vector<int> connectionSockets(int localPort, int remotePort = -1)
{
    // Scans the descriptors listed in /proc/self/fd, so this works only where that Linux directory
    // exists; an unreadable directory yields an empty list.
    std::vector<int> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", any other non-numeric entry, and the descriptor opendir itself
        // holds.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0)
            continue;
        len = sizeof peer;
        // getpeername fails on a listening socket, so the server's own listener never counts as a
        // connection.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0)
            continue;
        if (portOf(local) == localPort && (remotePort < 0 || portOf(peer) == remotePort))
            found.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return found;
}

// "/a/b/index.php" gives "index.php"; a path without a slash comes back whole, and a trailing
// slash gives an empty string.
std::string lastSegment(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Everything after the first '?': "/index.php?ver=3" gives "ver=3"; a target without '?' gives an
// empty string.
std::string queryOf(const std::string& target)
{
    const size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// Formats in GMT with fixed English names, so the locale cannot change the text; 0 gives "Thu, 01
// Jan 1970 00:00:00 GMT".
std::string httpDate(std::time_t t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The size check comes first so std::equal never reads past the end of b; letters are folded
    // one byte at a time.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// nullopt only when the file cannot be opened; an empty file gives an empty array.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

// A file name that cannot leave its folder.
QString diskName(const std::string& uploadName)
{
    // Decoded from windows-1250, then slashes, backslashes and control characters become '_';
    // "../x" becomes ".._x", which has no separator left.
    QString name = fromCp1250(uploadName);
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    // Names that would point at the folder itself or its parent, or at nothing, become "_".
    if (name.isEmpty() || name == "." || name == "..")
        name = "_";
    return name;
}

// Text used in request notes; "?" is returned only for a value outside the enum.
const char* actionName(Rule::Action a)
{
    switch (a) {
    case Rule::Action::Normal:
        return "normal";
    case Rule::Action::Answer:
        return "answer";
    case Rule::Action::Reset:
        return "reset";
    case Rule::Action::Stall:
        return "stall";
    }
    return "?";
}

} // namespace

QString fromCp1250(const std::string& bytes)
{
    QStringDecoder decode("windows-1250");
    return decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toCp1250(const QString& text)
{
    QStringEncoder encode("windows-1250");
    const QByteArray bytes = encode(text);
    return bytes.toStdString();
}

// First header whose name matches without regard to case; an absent header and an empty one both
// give "", which hasHeader tells apart.
std::string Request::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (equalsNoCase(key, name))
            return value;
    return {};
}

bool Request::hasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsNoCase(h.first, name); });
}

// A reply sent in place of answer(), so no credential check or script dispatch happens for it.
Rule Rule::answer(int status, std::string body, HeaderList headers)
{
    Rule r;
    r.action = Action::Answer;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// With midBody set, serve() reads about half of the declared body before cutting the connection.
Rule Rule::reset(bool midBody)
{
    Rule r;
    r.action = Action::Reset;
    r.midBody = midBody;
    return r;
}

Rule Rule::stall()
{
    Rule r;
    r.action = Action::Stall;
    return r;
}

// The action stays Normal, so the usual answer is sent once the wait is over.
Rule Rule::delay(int ms)
{
    Rule r;
    r.action = Action::Normal;
    r.delayMs = ms;
    return r;
}

Rule Rule::slowRead(int bytesPerSecond)
{
    Rule r;
    r.action = Action::Normal;
    r.readRate = bytesPerSecond;
    return r;
}

Rule Rule::drip(int status, std::string body, int msPerByte)
{
    Rule r = answer(status, std::move(body));
    // Zero or negative rates become 1 ms per byte.
    r.dripMs = std::max(1, msPerByte);
    return r;
}

Rule Rule::endlessAnswer()
{
    Rule r = answer(200);
    // A 200 whose chunked body repeats until the server stops or the client stops taking it.
    r.endless = true;
    return r;
}

Rule Rule::random(double probability, std::uint32_t seed, std::vector<Action> actions)
{
    Rule r;
    r.probability = probability;
    r.seed = seed;
    // decide() uses seed to start the rule's own generator, so equal seeds give equal sequences of
    // choices.
    r.actions = std::move(actions);
    return r;
}

// Delegates to the Config constructor, which fills in the default store folder.
Server::Server(QString dataDir) : Server(Config{std::move(dataDir), {}, false}) {}

Server::Server(Config config) : config_(std::move(config))
{
    // An empty store folder defaults to "received" inside the data folder.
    if (config_.storeDir.isEmpty())
        config_.storeDir = config_.dataDir + "/received";
}

Server::~Server()
{
    // Stops first so the listener thread is joined before members it uses are destroyed.
    stop();
}

QString Server::storeDir() const
{
    return config_.storeDir;
}

int Server::start(int port)
{
    // Already running: the port bound earlier is returned and nothing else changes.
    if (http_)
        return port_;

    struct sigaction old {};
    // SIGPIPE is ignored only while it has its default action, so writing to a reset socket does
    // not end the process, and a handler installed by the host stays.
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);

    // Order numbers go on from the highest one already in the store.
    {
        // With an empty store, or with only non-numeric or smaller folder names, numbering starts
        // at 1001; folders "1005" and "abc" give 1006.
        long long highest = 1000;
        const QStringList orders = QDir(config_.storeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : orders) {
            bool ok = false;
            const long long n = name.toLongLong(&ok);
            if (ok && n > highest)
                highest = n;
        }
        std::lock_guard lock(mutex_);
        nextOrder_ = highest + 1;
        stopping_ = false;
    }

    auto http = std::make_unique<httplib::Server>();
    // Each connection gets its own thread, so a stalled or slowly read connection never holds up
    // the others.
    http->new_task_queue = [] { return new ConnectionThreads; };
    http->set_keep_alive_timeout(2);
    // A positive receiveBuffer shrinks or grows the kernel's receive buffer for each accepted
    // socket, which bounds how far a client can run ahead of a slow read.
    http->set_socket_options([buffer = config_.receiveBuffer](socket_t sock) {
        httplib::default_socket_options(sock);
        if (buffer > 0)
            setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    });
    http->set_tcp_nodelay(true);
    // Records the real Content-Type for serve() and answerUpload(), and disguises a multipart type
    // so the library leaves the raw body to the ContentReader.
    http->set_pre_routing_handler([](const httplib::Request& creq, httplib::Response&) {
        tlsContentType.reset();
        // The request object is the library's own, non-const one.
        auto& req = const_cast<httplib::Request&>(creq);
        auto it = req.headers.find("Content-Type");
        if (it != req.headers.end()) {
            tlsContentType = it->second;
            if (it->second.rfind("multipart/", 0) == 0) {
                req.headers.erase(it);
                req.headers.emplace("Content-Type", "application/octet-stream");
            }
        }
        // Unhandled lets routing continue to the handlers registered below.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Methods that may carry a body get a ContentReader, so serve() can read the body at its own
    // pace or stop partway; GET and OPTIONS arrive with req.body already read.
    const auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) { serve(req, res, &reader); };
    const auto withoutBody = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
    http->Get(".*", withoutBody);
    http->Options(".*", withoutBody);
    http->Post(".*", withBody);
    http->Put(".*", withBody);
    http->Patch(".*", withBody);
    http->Delete(".*", withBody);

    // Port 0 lets the system pick a free port; any bind failure yields -1.
    const int bound =
        port == 0 ? http->bind_to_any_port("127.0.0.1") : (http->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return -1;

    port_ = bound;
    httplib::Server* raw = http.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // ended lets start() stop waiting when listen_after_bind returns before the server ever
    // reports running.
    listener_ = std::thread([raw, ended] {
        raw->listen_after_bind();
        ended->store(true);
    });
    // Polls every millisecond until the server runs or the listener thread has ended.
    while (!raw->is_running() && !ended->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running()) {
        listener_.join();
        port_ = -1;
        return -1;
    }
    // http_ is set only on success, so stop() and a repeated start() treat a failed start as not
    // running.
    http_ = std::move(http);
    return port_;
}

void Server::stop()
{
    // Nothing to do when start() never succeeded or stop() already ran.
    if (!http_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set and announced first, so waitMs, holdConnection and endless bodies end before the
        // library waits on their threads.
        stopping_ = true;
    }
    wake_.notify_all();
    http_->stop();
    // Connections idling between requests would keep their threads for the
    // keep-alive time; end them now.
    for (int fd : connectionSockets(port_))
        ::shutdown(fd, SHUT_RDWR);
    // Join before reset: the listener thread still uses the server object until listen returns.
    listener_.join();
    http_.reset();
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

std::vector<Request> Server::requests() const
{
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so callers can inspect it while connections keep adding
    // entries.
    return requests_;
}

void Server::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::vector<Upload> Server::uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<long long> Server::deletions() const
{
    std::lock_guard lock(mutex_);
    return deletions_;
}

void Server::setRule(const std::string& script, Rule rule)
{
    std::lock_guard lock(mutex_);
    const std::uint32_t seed = rule.seed;
    // Replaces any rule for the same script and restarts its generator from the rule's seed.
    rules_[script] = ActiveRule{std::move(rule), std::mt19937(seed)};
}

void Server::clearRule(const std::string& script)
{
    std::lock_guard lock(mutex_);
    rules_.erase(script);
}

void Server::clearRules()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void Server::setLastModified(const std::string& file, std::optional<std::time_t> when)
{
    std::lock_guard lock(mutex_);
    // Overrides the Last-Modified header answerCatalogue sends for this file; clearDates removes
    // this and the Date override together.
    dates_[file].lastModified = when;
}

void Server::setDate(const std::string& file, std::optional<std::time_t> when)
{
    std::lock_guard lock(mutex_);
    // An override given with no time makes answerCatalogue drop the Date header altogether.
    dates_[file].date = when;
}

void Server::clearDates(const std::string& file)
{
    std::lock_guard lock(mutex_);
    dates_.erase(file);
}

// Runs under the lock, so concurrent requests to one script take a rule's after and count one at a
// time. No rule, or a method other than the rule's, gives a default Decision.
Server::Decision Server::decide(const std::string& script, const std::string& method)
{
    std::lock_guard lock(mutex_);
    Decision d;
    auto it = rules_.find(script);
    if (it == rules_.end())
        return d;
    ActiveRule& active = it->second;
    Rule& rule = active.rule;
    if (!rule.method.empty() && rule.method != method)
        return d;
    // after skips that many matching requests; after = 2 leaves two untouched and lets the third
    // meet the rule. Skipped requests do not use up count.
    if (rule.after > 0) {
        --rule.after;
        return d;
    }
    d.rule = rule;
    bool acts = true;
    // A 32-bit draw divided by 2^32 lies in [0, 1); probability 0.25 acts when the draw is below
    // 2^30.
    if (rule.probability < 1)
        acts = static_cast<double>(static_cast<std::uint32_t>(active.rng())) / 4294967296.0 < rule.probability;
    if (acts) {
        d.action = rule.actions.empty() ? rule.action
                                        : rule.actions[static_cast<std::uint32_t>(active.rng()) % rule.actions.size()];
    } else {
        // A random rule that does not act also loses its delay for this request.
        d.action = Rule::Action::Normal;
        d.rule.delayMs = 0;
    }
    // A positive count limits how many requests take the rule, acting or not; the last one removes
    // it, while zero or less keeps it indefinitely.
    if (rule.count > 0 && --rule.count == 0)
        rules_.erase(it);
    return d;
}

bool Server::waitMs(int ms)
{
    std::unique_lock lock(mutex_);
    // True when the full time passed; false as soon as stopping_ is set, at once if it already is.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// Cuts the connection without an answer: the socket is closed with a reset and
// its descriptor now points at /dev/null, so the library's own answer and
// close go nowhere.
bool Server::dropConnection(const httplib::Request& req)
{
    // The socket is found by both local and peer port, which picks this request's connection among
    // the server's others. No match, such as a client already gone, returns false.
    const std::vector<int> fds = connectionSockets(req.local_port, req.remote_port);
    if (fds.empty())
        return false;
    const int fd = fds.front();
    linger abort{1, 0};
    // A zero linger time makes closing the socket send a reset instead of an orderly end.
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        // dup2 closes the socket in fd's place; later writes by the library land in /dev/null and
        // its close only closes that.
        dup2(nothing, fd);
        close(nothing);
    } else {
        ::shutdown(fd, SHUT_RDWR);
    }
    return true;
}

// Keeps the connection open without answering until the client closes it or
// the server stops; whatever the client sends meanwhile is read and dropped.
std::string Server::holdConnection(const httplib::Request& req)
{
    const std::vector<int> fds = connectionSockets(req.local_port, req.remote_port);
    // Without a matching socket there is nothing to watch, so the loop just waits for stop().
    const int fd = fds.empty() ? -1 : fds.front();
    std::string outcome = "server stopped";
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stopping_)
                break;
            if (fd < 0) {
                wake_.wait(lock, [this] { return stopping_; });
                break;
            }
        }
        // A 20 ms poll rechecks stopping_ regularly even when the client sends nothing; POLLRDHUP
        // reports a peer that closed its sending side.
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        const int ready = poll(&p, 1, 20);
        if (ready < 0 && errno != EINTR) {
            outcome = "connection failed";
            break;
        }
        // Timeouts and interrupted polls go round again.
        if (ready <= 0)
            continue;
        {
            // stop() shuts the connections down after setting the flag.
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) {
            outcome = "client left";
            break;
        }
        char buf[4096];
        // Non-blocking, so a spurious wake never hangs; 0 means the client closed.
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            outcome = "client left";
            break;
        }
    }
    // Whatever ended the wait, the connection is cut, so the library's own answer never reaches
    // the client. The returned text becomes the request's note.
    dropConnection(req);
    return outcome;
}

std::uint64_t Server::record(Request r)
{
    std::lock_guard lock(mutex_);
    // Serials start at 1, so finish() can treat 0 as "entry not found".
    r.serial = ++serial_;
    if (!config_.keepInMemory)
        r.body.clear();
    requests_.push_back(std::move(r));
    return serial_;
}

void Server::finish(std::uint64_t serial, int status, const std::string& note)
{
    Request copy;
    {
        std::lock_guard lock(mutex_);
        // Searches from the newest entry; if clearRequests ran meanwhile, nothing is updated or
        // logged.
        for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
            if (it->serial == serial) {
                it->status = status;
                if (!note.empty())
                    it->note = it->note.empty() ? note : it->note + "; " + note;
                copy = *it;
                break;
            }
        }
    }
    // Logged outside the lock from the copy, so file writes never hold up other connections.
    if (config_.logToFile && copy.serial)
        logLine(copy);
}

void Server::logLine(const Request& r)
{
    // One line per finished request: ISO time, method, target, status and note; a log that cannot
    // be opened is skipped without error.
    QDir().mkpath(config_.storeDir);
    QFile log(config_.storeDir + "/requests.log");
    if (!log.open(QIODevice::Append))
        return;
    const QString line =
        QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(r.time)).toString(Qt::ISODate) + ' ' +
        QString::fromStdString(r.method) + ' ' + QString::fromStdString(r.target) + ' ' + QString::number(r.status) +
        ' ' + QString::fromStdString(r.note) + '\n';
    log.write(line.toUtf8());
}

void Server::serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
{
    Request rec;
    rec.method = req.method;
    rec.target = req.target;
    rec.version = req.version;
    rec.script = lastSegment(req.path);
    rec.time = std::chrono::system_clock::now();
    // The recorded Content-Type is the one the client sent, not the disguise, and the address and
    // port entries the library adds to the header map are left out.
    for (const auto& [key, value] : req.headers) {
        if (equalsNoCase(key, "Content-Type") && tlsContentType)
            rec.headers.emplace_back(key, *tlsContentType);
        else if (!equalsNoCase(key, "REMOTE_ADDR") && !equalsNoCase(key, "REMOTE_PORT") &&
                 !equalsNoCase(key, "LOCAL_ADDR") && !equalsNoCase(key, "LOCAL_PORT"))
            rec.headers.emplace_back(key, value);
    }

    // Decided before the body is read, because a mid-body reset and a slow read both shape the
    // reading itself.
    const Decision decision = decide(rec.script, rec.method);
    const Rule& rule = decision.rule;

    bool bodyComplete = true;
    if (reader) {
        if (decision.action == Rule::Action::Reset && rule.midBody) {
            // Content-Length 1000 stops once 500 bytes or more are in; a missing or zero length
            // gives a limit of 1, so the first piece ends it.
            const size_t total =
                static_cast<size_t>(std::max<long long>(0, std::atoll(req.get_header_value("Content-Length").c_str())));
            const size_t limit = std::max<size_t>(1, total / 2);
            (*reader)([&](const char* data, size_t n) {
                rec.body.append(data, n);
                bodyBytesRead_ += n;
                return rec.body.size() < limit;
            });
            bodyComplete = false;
        } else if (rule.readRate > 0) {
            // Each piece is taken only when the rate allows it.
            const auto start = std::chrono::steady_clock::now();
            bodyComplete = (*reader)([&](const char* data, size_t n) {
                rec.body.append(data, n);
                bodyBytesRead_ += n;
                // Each piece is due size/readRate seconds after start; at 1000 B/s, 4096 bytes
                // read are due 4.096 s in, and the callback waits out the rest. A stop ends the
                // wait, aborts the read and leaves the body incomplete.
                const auto due = start + std::chrono::microseconds(static_cast<long long>(rec.body.size()) * 1'000'000 /
                                                                   rule.readRate);
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
                return wait.count() <= 0 || waitMs(static_cast<int>(wait.count()));
            });
        } else {
            bodyComplete = (*reader)([&](const char* data, size_t n) {
                rec.body.append(data, n);
                bodyBytesRead_ += n;
                return true;
            });
        }
    } else {
        rec.body = req.body;
    }

    // The note marks every request a rule touched, including a Normal one that was only delayed or
    // read slowly.
    if (decision.action != Rule::Action::Normal || rule.delayMs > 0 || rule.readRate > 0) {
        rec.note = std::string("rule: ") + actionName(decision.action);
        if (decision.action == Rule::Action::Answer)
            rec.note += ' ' + std::to_string(rule.status);
        if (decision.action == Rule::Action::Reset && rule.midBody)
            rec.note += " mid-body";
        if (rule.delayMs > 0)
            rec.note += ", delay " + std::to_string(rule.delayMs) + " ms";
        if (rule.readRate > 0)
            rec.note += ", body read at " + std::to_string(rule.readRate) + " B/s";
        if (rule.dripMs > 0)
            rec.note += ", one byte every " + std::to_string(rule.dripMs) + " ms";
        if (rule.endless)
            rec.note += ", endless body";
    }
    // Copied before rec is moved into the record, which may empty its body.
    const std::string script = rec.script;
    const std::string recordedBody = rec.body;
    const std::uint64_t serial = record(std::move(rec));

    // A stop during the delay cuts the connection instead of answering; status 0 marks that no
    // HTTP answer was sent.
    if (rule.delayMs > 0 && !waitMs(rule.delayMs)) {
        dropConnection(req);
        finish(serial, 0, "server stopped");
        return;
    }

    switch (decision.action) {
    case Rule::Action::Reset:
        // A reset that worked is recorded with status 0, since no answer went out.
        if (!dropConnection(req)) {
            // Never let a failed cut pass for an answer.
            res.status = 503;
            finish(serial, 503, "the connection could not be cut");
            return;
        }
        finish(serial, 0, {});
        return;
    case Rule::Action::Stall:
        finish(serial, 0, holdConnection(req));
        return;
    // The rule's reply skips answer(), so it carries no Date header and needs no credentials.
    case Rule::Action::Answer:
        res.status = rule.status;
        for (const auto& [key, value] : rule.headers)
            res.set_header(key, value);
        if (rule.endless) {
            // Sends 64 KiB pieces of 'x' until the server stops or a write fails because the
            // client is gone.
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                static const std::string piece(64 * 1024, 'x');
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_)
                        return false;
                }
                return sink.write(piece.data(), piece.size());
            });
        } else if (rule.dripMs > 0) {
            res.set_content_provider(
                rule.body.size(), "text/plain",
                [this, body = rule.body, ms = rule.dripMs](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0 && !waitMs(ms))
                        return false;
                    return sink.write(body.data() + offset, 1);
                });
        } else {
            res.body = rule.body;
        }
        // The status is recorded at once, although an endless or dripped body is still being sent
        // after this returns.
        finish(serial, rule.status, {});
        return;
    case Rule::Action::Normal:
        break;
    }

    // A body cut short by a stop or a read error is not answered as if it were whole; the
    // connection is cut.
    if (!bodyComplete) {
        dropConnection(req);
        finish(serial, 0, "request body incomplete");
        return;
    }

    std::string note;
    answer(req, res, script, recordedBody, note);
    finish(serial, res.status, note);
}

void Server::answer(const httplib::Request& req, httplib::Response& res, const std::string& script,
                    const std::string& body, std::string& note)
{
    // Set first so every normal answer carries a Date; answerCatalogue may replace or remove it.
    res.set_header("Date", httpDate(std::time(nullptr)));

    // Credentials are checked before the script is even looked at, so an unknown script without
    // them gets 401, not 404.
    const std::optional<std::string> user = authenticate(req);
    if (!user) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"lab\"");
        res.set_content("401 Unauthorized\n", "text/plain");
        note = "no valid Basic credentials";
        return;
    }

    // HEAD counts as GET for index.php and the catalogues, but sessdel.php takes only GET.
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (script == "index.php" && get) {
        answerIndex(req, res, *user, note);
    } else if (get && std::find(std::begin(kCatalogues), std::end(kCatalogues), script) != std::end(kCatalogues)) {
        answerCatalogue(script, res, note);
    } else if (script == "upload.php" && req.method == "POST") {
        answerUpload(body, *user, res, note);
    } else if (script == "sessdel.php" && req.method == "GET") {
        answerSessdel(req, res, note);
    } else {
        res.status = 404;
        res.set_content("404 Not Found\n", "text/plain");
        note = "no such script for " + req.method;
    }
}

std::optional<std::string> Server::authenticate(const httplib::Request& req) const
{
    const std::string auth = req.get_header_value("Authorization");
    // The scheme word is matched without regard to case; anything shorter than "Basic " fails.
    if (auth.size() < 6 || !equalsNoCase(auth.substr(0, 6), "Basic "))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(auth.substr(6)),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Any invalid base64 refuses the credentials instead of decoding part of them.
    if (!decoded)
        return std::nullopt;
    // Split at the first colon, so the password may itself contain colons.
    const qsizetype colon = decoded.decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray sentUser = decoded.decoded.left(colon);
    const QByteArray sentPass = decoded.decoded.mid(colon + 1);

    // users.txt is read on every request, so edits apply at once; without the file nobody is let
    // in.
    const auto users = readFile(config_.dataDir + "/users.txt");
    if (!users)
        return std::nullopt;
    // Lines are "name:password", trimmed, with blank and '#' lines ignored; the first match wins.
    for (QByteArray line : users->split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype sep = line.indexOf(':');
        if (sep < 0)
            continue;
        const QByteArray name = line.left(sep);
        const QByteArray pass = line.mid(sep + 1);
        // The client may send its text as UTF-8 or in the lab's code page.
        const auto cp = [](const QByteArray& utf8) {
            return QByteArray::fromStdString(toCp1250(QString::fromUtf8(utf8)));
        };
        // The returned name is the file's text, whichever encoding the client used.
        if ((sentUser == name && sentPass == pass) || (sentUser == cp(name) && sentPass == cp(pass)))
            return name.toStdString();
    }
    return std::nullopt;
}

void Server::answerIndex(const httplib::Request& req, httplib::Response& res, const std::string& user,
                         std::string& note)
{
    // An optional "sesja=new&" then a version without leading zeros and at most ten digits, so
    // stoll cannot overflow; other query parameters fail the match.
    static const std::regex kQuery("^(sesja=new&)?ver=(0|[1-9][0-9]{0,9})$");
    const std::string query = queryOf(req.target);
    std::smatch m;
    if (!std::regex_match(query, m, kQuery)) {
        res.status = 400;
        res.set_content("400 Bad Request\n", "text/plain");
        note = "index.php expects \"ver=N\" or \"sesja=new&ver=N\", got \"" + query + "\"";
        return;
    }
    const bool fresh = m[1].matched;
    const long long version = std::stoll(m[2].str());

    // A missing or non-numeric minversion.txt sets no minimum.
    if (const auto minText = readFile(config_.dataDir + "/minversion.txt")) {
        bool ok = false;
        const long long minimum = minText->trimmed().toLongLong(&ok);
        if (ok && version < minimum) {
            res.status = 402;
            res.set_content("402 a newer client is required\n", "text/plain");
            note = "version " + std::to_string(version) + " below " + std::to_string(minimum);
            return;
        }
    }

    long long order = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = currentOrder_.find(user);
        // Each user keeps one order until they ask for a new one: with nextOrder_ at 1001, the
        // first call gets 1001, a repeat gets 1001 again, and the "sesja=new" form gets 1002.
        if (fresh || it == currentOrder_.end())
            order = currentOrder_[user] = nextOrder_++;
        else
            order = it->second;
    }

    const std::string cookie = req.get_header_value("Cookie");
    // Only the presence of the cookie name is tested; when absent, a token of 16 random hex digits
    // is issued.
    if (cookie.find("labsess=") == std::string::npos) {
        static const char hex[] = "0123456789abcdef";
        std::random_device device;
        std::string token;
        for (int i = 0; i < 16; ++i)
            token += hex[device() % 16];
        res.set_header("Set-Cookie", "labsess=" + token + "; Path=/");
    }
    res.status = 200;
    res.set_content("<html><body><sesja>" + std::to_string(order) + "</sesja></body></html>\n", "text/html");
    note = "order " + std::to_string(order);
}

void Server::answerCatalogue(const std::string& script, httplib::Response& res, std::string& note)
{
    const QString path = config_.dataDir + '/' + QString::fromStdString(script);
    auto bytes = readFile(path);
    if (!bytes) {
        res.status = 404;
        res.set_content("404 Not Found\n", "text/plain");
        note = "no file " + script + " in the data folder";
        return;
    }
    // Lets catalogue files point clients back at this server on whatever port it bound.
    bytes->replace("@SELF@", "127.0.0.1:" + QByteArray::number(port_));

    DateOverride dates;
    {
        std::lock_guard lock(mutex_);
        if (auto it = dates_.find(script); it != dates_.end())
            dates = it->second;
    }
    // An override present with no time removes the Date header instead of replacing it.
    if (dates.date) {
        res.headers.erase("Date");
        if (*dates.date)
            res.set_header("Date", httpDate(**dates.date));
    }
    // The file's own modification time is used unless an override replaces it.
    std::optional<std::time_t> modified = QFileInfo(path).lastModified().toSecsSinceEpoch();
    if (dates.lastModified)
        modified = *dates.lastModified;
    if (modified)
        res.set_header("Last-Modified", httpDate(*modified));

    res.status = 200;
    res.set_content(bytes->toStdString(), "text/xml");
}

void Server::answerUpload(const std::string& body, const std::string& user, httplib::Response& res, std::string& note)
{
    // Sets status, body and note together, so every refusal is explained both to the client and in
    // the log.
    const auto refuse = [&](int status, const std::string& why) {
        res.status = status;
        res.set_content(why + "\n", "text/plain");
        note = why;
    };
    // Compared with the original header captured before routing, since the library saw the
    // multipart type replaced.
    if (!tlsContentType || *tlsContentType != kUploadContentType)
        return refuse(400, "content type \"" + tlsContentType.value_or("") + "\" is not \"" +
                               std::string(kUploadContentType) + "\"");

    ParseResult parsed = parseUploadBody(body);
    if (!parsed.upload)
        return refuse(400, parsed.error);

    Upload up;
    // The order number comes from the first value of the form field named "sesja".
    up.order = std::stoll(parsed.upload->values("sesja").front());
    up.user = user;
    up.name = std::move(parsed.upload->name);
    up.photo = std::move(parsed.upload->photo);
    up.thumb = std::move(parsed.upload->thumb);
    up.fields = std::move(parsed.upload->fields);

    const QString folder = config_.storeDir + '/' + QString::number(up.order);
    const QString name = diskName(up.name);
    QByteArray fieldsText;
    // One "name=value" line per value, converted from windows-1250 to UTF-8; a field with no
    // values is written as its bare name.
    for (const Field& f : up.fields) {
        if (f.lines.empty())
            fieldsText += QByteArray::fromStdString(f.name) + '\n';
        for (const std::string& line : f.lines)
            fieldsText += QByteArray::fromStdString(f.name) + '=' + fromCp1250(line).toUtf8() + '\n';
    }
    // The chain stops at the first failure, leaving any files already written; a second upload
    // with the same name in the same order replaces the first.
    const bool stored = QDir().mkpath(folder + "/thumbs") && QDir().mkpath(folder + "/fields") &&
                        writeFile(folder + '/' + name, QByteArray::fromStdString(up.photo)) &&
                        (!up.thumb || writeFile(folder + "/thumbs/" + name, QByteArray::fromStdString(*up.thumb))) &&
                        writeFile(folder + "/fields/" + name + ".txt", fieldsText);
    if (!stored)
        return refuse(500, "cannot store the photo in " + folder.toStdString());

    note = "stored " + name.toStdString() + " in order " + std::to_string(up.order);
    if (config_.keepInMemory) {
        std::lock_guard lock(mutex_);
        uploads_.push_back(std::move(up));
    }
    res.status = 200;
    res.set_content("OK\n", "text/plain");
}

void Server::answerSessdel(const httplib::Request& req, httplib::Response& res, std::string& note)
{
    // Up to 18 digits, so the number always fits in a long long.
    static const std::regex kQuery("^id=(0|[1-9][0-9]{0,17})$");
    const std::string query = queryOf(req.target);
    std::smatch m;
    if (!std::regex_match(query, m, kQuery)) {
        res.status = 400;
        res.set_content("400 Bad Request\n", "text/plain");
        note = "sessdel.php expects \"id=N\", got \"" + query + "\"";
        return;
    }
    const long long order = std::stoll(m[1].str());
    // The folder is removed whether or not it held anything, and the answer is OK either way.
    QDir(config_.storeDir + '/' + QString::number(order)).removeRecursively();
    {
        std::lock_guard lock(mutex_);
        // In-memory uploads of that order go too, and the deletion is recorded for deletions().
        std::erase_if(uploads_, [&](const Upload& u) { return u.order == order; });
        deletions_.push_back(order);
    }
    res.status = 200;
    res.set_content("OK\n", "text/plain");
    note = "deleted order " + std::to_string(order);
}

} // namespace labsim
