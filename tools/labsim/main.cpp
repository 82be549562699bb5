// zenkavo-labsim --port N --data DIR [--store DIR]
// Serves the test lab on 127.0.0.1 until SIGTERM or SIGINT, then exits 0.
#include "Server.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage(const char* why)
{
    std::fprintf(stderr, "zenkavo-labsim: %s\nusage: zenkavo-labsim --port N --data DIR [--store DIR]\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    QString data;
    QString store;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || n < 0 || n > 65535)
                return usage("the port must be a number from 0 to 65535");
            port = static_cast<int>(n);
        } else if (arg == "--data") {
            data = QString::fromLocal8Bit(value);
        } else if (arg == "--store") {
            store = QString::fromLocal8Bit(value);
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (data.isEmpty())
        return usage("--data is required");
    if (!QFileInfo(data).isDir())
        return usage("the data folder does not exist");

    // The stopSignals are taken by sigwait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    labsim::Config config;
    config.dataDir = QDir(data).absolutePath();
    config.storeDir = store.isEmpty() ? QString() : QDir(store).absolutePath();
    config.logToFile = true;
    config.keepInMemory = false; // what arrives is on disk; a long session must not grow in memory
    labsim::Server server(config);
    const int bound = server.start(port);
    if (bound < 0) {
        std::fprintf(stderr, "zenkavo-labsim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", bound);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
