#pragma once
// The test lab server: a real HTTP server on 127.0.0.1 that answers the
// client's requests as the lab does, records every request and can be told
// to misbehave per script.
//
// Addresses: any folder prefix ("/~proto3/", "/~xerox/", ...); the last path
// segment names the script. Every script needs Basic authentication with a
// user of users.txt (401 otherwise, with a WWW-Authenticate header).
//
//   index.php?ver=N            login check and plain session request: 200 with
//   index.php?sesja=new&ver=N  "<sesja>N</sesja>" in the body (a new order
//                              number for sesja=new, else the user's current
//                              one); 402 when N is below minversion.txt; sets
//                              the cookie "labsess=<random>" when the request
//                              carries none; 400 for any other query
//   serwery.php punkty.xml punktyGadzety.xml formaty2p.xml formaty2f.xml
//   wiadomoscip.xml wiadomoscif.xml
//                              HEAD and GET of the file of that name in the
//                              data folder, with Date and Last-Modified (the
//                              file's modification time unless overridden);
//                              the token "@SELF@" in it becomes
//                              "127.0.0.1:<port>"; 404 when the file is missing
//   upload.php                 POST of one photo; the body must match the
//                              layout of UploadParser.h byte for byte and the
//                              content type must be kUploadContentType: 200
//                              and the photo is stored, else 400 with the
//                              reason (also kept in Request::note)
//   sessdel.php?id=N           deletes what order N received; 200
//   anything else              404
//
// Rules (setRule) make a script misbehave: answer otherwise, reset, stall,
// delay, read the body slowly, drip the answer, or never end it.
//
// Data folder:
//   users.txt        "user:password" per line (UTF-8; blank lines and lines
//                    starting with '#' are skipped)
//   minversion.txt   optional: the lowest client version accepted
//   <catalogue>      the catalogue files above, by their names on the server
//                    (serwery.php holds the server list document)
//   received/        the store, unless another folder is given:
//                    received/<order>/<upload name>          the photo
//                    received/<order>/thumbs/<upload name>   its thumbnail
//                    received/<order>/fields/<upload name>.txt
//                                     one line "name=value" per value line,
//                                     a bare "name" for a part without one
//                    received/requests.log  one line per request (Config::logToFile;
//                                     the program always writes it)
// Files are read at every request, so a test may change them while it runs.
//
// Note: start() ignores SIGPIPE when it has its default action, so a client
// that disappears mid-answer cannot end the process.
#include "UploadParser.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace labsim {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived.
struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string version; // "HTTP/1.0" or "HTTP/1.1"
    std::string script;  // last path segment
    HeaderList headers;  // as sent (sorted by name, case-insensitively)
    std::string body;    // raw body bytes (partial when the connection was cut mid-body)
    std::chrono::system_clock::time_point time;
    int status = 0;           // status answered; 0 when the connection was reset or stalled
    std::string note;         // what a rule did, or why the request was refused
    std::uint64_t serial = 0; // numbers the requests of a server from 1

    // First value of a header (case-insensitive name), empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

// An accepted photo.
struct Upload {
    long long order = 0; // the sesja field
    std::string user;
    std::string name; // upload name, raw Windows-1250 bytes
    std::string photo;
    std::optional<std::string> thumb;
    std::vector<Field> fields;
};

// What to do with requests to one script instead of (or before) answering normally.
struct Rule {
    enum class Action {
        Normal, // answer as usual (with delayMs: a slow answer)
        Answer, // answer with status, headers and body below
        Reset,  // cut the connection without an answer
        Stall,  // hold the connection without an answer until the client leaves or the server stops
    };
    Action action = Action::Answer;
    int status = 500;
    HeaderList headers;
    std::string body;
    int delayMs = 0;        // wait before acting (ended at once by stop())
    int readRate = 0;       // read the request body at this many bytes a second (a slow uplink); 0: at once
    int dripMs = 0;         // Answer: send the body one byte every dripMs milliseconds
    bool endless = false;   // Answer: a chunked body that never ends (until the client leaves or stop())
    int after = 0;          // the first `after` requests the rule covers are answered normally
    bool midBody = false;   // Reset of a POST: cut after reading about half of the body
    std::string method;     // only requests with this method ("GET", "HEAD", "POST"); empty: every method
    int count = -1;         // only the next `count` requests of the script are covered, then the rule ends; -1: all
    double probability = 1; // chance that a covered request is acted on; the others are answered normally
    std::uint32_t seed = 1; // seeds the draws, so a run is reproducible
    std::vector<Action> actions; // when not empty, each acted-on request takes one of these at random

    static Rule answer(int status, std::string body = {}, HeaderList headers = {});
    static Rule reset(bool midBody = false);
    static Rule stall();
    static Rule delay(int ms);
    // Answered normally once the body has been read at `bytesPerSecond`.
    static Rule slowRead(int bytesPerSecond);
    // An answer whose body of announced length arrives one byte every `msPerByte`.
    static Rule drip(int status, std::string body, int msPerByte);
    // A 200 answer whose body never ends.
    static Rule endlessAnswer();
    // About `probability` of the requests get one of `actions` (Answer uses status 500).
    static Rule random(double probability, std::uint32_t seed, std::vector<Action> actions);
};

struct Config {
    QString dataDir;
    QString storeDir;         // empty: dataDir + "/received"
    bool logToFile = false;   // append each request to storeDir + "/requests.log"
    bool keepInMemory = true; // keep request bodies and uploads for the accessors (a long run may not want to)
    // The receive buffer of every connection, in bytes (0: the system's).
    // A small one makes the server acknowledge only what it has read, as
    // over a slow link, where loopback would take in megabytes at once.
    int receiveBuffer = 0;
};

class Server {
public:
    explicit Server(QString dataDir);
    explicit Server(Config config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and serves on its own threads.
    // Returns the port, or -1 when the port cannot be bound.
    int start(int port = 0);
    // Stops serving; stalled and delayed requests end at once. Safe to call twice.
    void stop();
    int port() const { return port_; }
    QString storeDir() const;

    std::vector<Request> requests() const;
    void clearRequests();

    std::vector<Upload> uploads() const;
    std::vector<long long> deletions() const; // order numbers named by sessdel.php, in order
    // Request body bytes read so far, over every request (also one still being read).
    std::uint64_t bodyBytesRead() const { return bodyBytesRead_.load(); }

    void setRule(const std::string& script, Rule rule);
    void clearRule(const std::string& script);
    void clearRules();

    // Header dates of a catalogue file: a fixed time, or std::nullopt for no
    // header at all. Without an override Last-Modified is the file's
    // modification time and Date the time of the answer.
    void setLastModified(const std::string& file, std::optional<std::time_t> when);
    void setDate(const std::string& file, std::optional<std::time_t> when);
    void clearDates(const std::string& file);

private:
    struct ActiveRule {
        Rule rule;
        std::mt19937 rng;
    };
    struct Decision {
        Rule::Action action = Rule::Action::Normal;
        Rule rule;
    };
    // Per file: unset keeps the default; a set nullopt sends no header.
    struct DateOverride {
        std::optional<std::optional<std::time_t>> lastModified;
        std::optional<std::optional<std::time_t>> date;
    };

    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
    void answer(const httplib::Request& req, httplib::Response& res, const std::string& script, const std::string& body,
                std::string& note);
    Decision decide(const std::string& script, const std::string& method);
    bool waitMs(int ms);                                     // false when the server stops meanwhile
    bool dropConnection(const httplib::Request& req);        // false when the socket was not found
    std::string holdConnection(const httplib::Request& req); // returns how the stall ended
    std::uint64_t record(Request r);
    void finish(std::uint64_t serial, int status, const std::string& note);
    void logLine(const Request& r);

    std::optional<std::string> authenticate(const httplib::Request& req) const;
    void answerIndex(const httplib::Request& req, httplib::Response& res, const std::string& user, std::string& note);
    void answerCatalogue(const std::string& script, httplib::Response& res, std::string& note);
    void answerUpload(const std::string& body, const std::string& user, httplib::Response& res, std::string& note);
    void answerSessdel(const httplib::Request& req, httplib::Response& res, std::string& note);

    Config config_;
    std::unique_ptr<httplib::Server> http_;
    std::thread listener_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t serial_ = 0;
    std::vector<Request> requests_;
    std::vector<Upload> uploads_;
    std::vector<long long> deletions_;
    std::map<std::string, ActiveRule> rules_;
    std::map<std::string, DateOverride> dates_;
    std::map<std::string, long long> currentOrder_;
    long long nextOrder_ = 1001;
    std::atomic<std::uint64_t> bodyBytesRead_{0};
};

// Windows-1250 bytes as text, and back (the lab's text encoding).
QString fromCp1250(const std::string& bytes);
std::string toCp1250(const QString& text);

} // namespace labsim
