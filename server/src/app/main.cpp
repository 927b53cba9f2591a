// vidora-server: the studio's companion server. See server/README.md.
#include "DatabaseUrl.h"
#include "OperatorLog.h"
#include "ServerConfig.h"
#include "StudioServer.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <malloc.h>
#include <map>
#include <pthread.h>
#include <thread>

extern char** environ;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq && std::strncmp(*entry, "VIDORA_", 7) == 0)
            env[std::string(*entry, static_cast<std::size_t>(eq - *entry))] = eq + 1;
    }
    ServerConfig config;
    if (auto error = ServerConfig::parse(config, args, env)) {
        std::cerr << "vidora-server: " << *error << "\n";
        return 2;
    }
    if (config.showHelp) {
        std::cout << ServerConfig::helpText();
        return 0;
    }

    // Signals are taken by one thread with sigwait, so no handler runs inside the server's code.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Bodies of a few megabytes come and go with every upload. glibc raises its threshold for
    // mapping a block of its own after the first one is freed, and keeps later ones in heaps it
    // seldom gives back: a fixed threshold maps each large buffer and unmaps it when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Fixing that threshold also fixes the trim threshold at 128 KiB, so that a page's worth of
    // freed strings at the top of a worker's heap was handed back to the system (madvise and a
    // TLB flush on every core) after nearly every request, and faulted in again by the next.
    // A heap keeps up to 1 MiB now; the large bodies are still given back after their request.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);

    OperatorLog log(std::cerr);
    try {
        StudioServer server(config, log);
        int port = server.bind();
        if (port <= 0) {
            log.error("cannot listen on " + config.bind + ":" + std::to_string(config.port));
            return 1;
        }
        config.port = port;
        std::thread waiter([&] {
            int received = 0;
            sigwait(&signals, &received);
            log.info(std::string("stopping on signal ") + strsignal(received));
            server.stop();
        });
        waiter.detach();
        log.info("data in " + config.dataDir + ", database " + DatabaseUrl::redacted(config.databaseUrl()) +
                 ", films from " + config.contentDir);
        std::cout << "vidora-server listening on " << config.baseUrl() << std::endl;
        bool ok = server.serve();
        log.info("stopped");
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        log.error(std::string("cannot start: ") + error.what());
        return 1;
    }
}
