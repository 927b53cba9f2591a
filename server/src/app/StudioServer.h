#pragma once

#include "AccountService.h"
#include "AccountSweep.h"
#include "ExpirySweep.h"
#include "ExportActions.h"
#include "FilmCatalog.h"
#include "FrontedServer.h"
#include "HashingGate.h"
#include "MailSender.h"
#include "MediaStore.h"
#include "RateLimiter.h"
#include "RenderActions.h"
#include "RenderFolders.h"
#include "RenderQueue.h"
#include "RequestFront.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "StorageFactory.h"
#include "StoredRateLimiter.h"
#include "SystemClock.h"
#include "VerificationCache.h"
#include "WebVersion.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class OperatorLog;

// The whole server: one HTTP listener in front of the action endpoint, the download page, the
// film-browser files, the rendered films, the password reset page and the log endpoint.
class StudioServer {
public:
    StudioServer(ServerConfig config, OperatorLog& log);
    ~StudioServer();

    // Binds the listening socket; gives the port (useful with --port 0), or -1.
    int bind();
    // Serves until stop(); false when the listener failed.
    bool serve();
    void stop();

    static constexpr std::size_t kMaxLogMessageBytes = 16 * 1024;
    static constexpr std::size_t kKeptLogEntries = 100000;
    // Argon2id takes 64 MB a hash: four at once, sixteen waiting, the rest refused as busy.
    static constexpr std::size_t kHashingSlots = 4;
    static constexpr std::size_t kHashingQueue = 16;
    // A teacher's batch of pupils' passwords hashes on slots of its own, so that logins keep
    // theirs: one a core beside the login slots, within 512 MB (8 at 64 MB); the workers of two
    // more batches wait, a batch beyond that is refused as busy.
    static constexpr std::size_t kBatchHashingMemory = 512u * 1024 * 1024;
    static constexpr int kListenBacklog = 1024;
    static constexpr std::size_t kKeepAliveMaxCount = 10000;
    static constexpr int kAccountAttemptsPerMinute = 120; // a class behind one address fits
    static constexpr int kAddressFailuresPerMinute = 120;
    static constexpr const char* kHealthPath = "/health";

private:
    void routes();
    RequestFront::Handlers frontHandlers();
    std::optional<nlohmann::json> admitUpload(const RequestHead& head, const std::string& address);
    std::string spoolDir() const { return config_.dataDir + "/incoming"; }
    // The reply; a successful one that is sent as text made ahead ("projectload") leaves it in `text`.
    nlohmann::json action(const httplib::Request& request, std::string& text);
    nlohmann::json dispatch(const httplib::Request& request, std::string& text);
    nlohmann::json accountAction(const std::string& action, const httplib::Request& request);
    void downloadPage(const httplib::Request& request, httplib::Response& response);
    void resetPage(const httplib::Request& request, httplib::Response& response);
    nlohmann::json logEntry(const httplib::Request& request);
    void serveFile(const std::string& path, const std::string& type, httplib::Response& response);
    void serveStored(const std::string& key, const std::string& type, httplib::Response& response);
    void sweepLoop();
    void widenBacklog(int port);

    ServerConfig config_;
    OperatorLog& log_;
    SystemClock clock_;
    Secrets secrets_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<MediaStore> media_;
    StoredRateLimiter loginFailures_; // per account, shared by every process on the database
    RateLimiter logPosts_;            // per address and process
    RateLimiter accountAttempts_;     // create and forgot per address and process
    RateLimiter addressFailures_;     // failed logins per address and process
    HashingGate hashing_;
    HashingGate batchHashing_;
    VerificationCache verified_;
    MailSender mail_;
    AccountService accounts_;
    RenderFolders folders_;
    ExpirySweep sweep_;
    AccountSweep accountSweep_;
    RenderQueue queue_;
    FilmCatalog catalog_;
    RenderActions render_;
    ExportActions export_;
    WebVersion web_;
    FrontedServer http_;
    RequestFront front_; // reads every request whole before a worker serves it
    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};
