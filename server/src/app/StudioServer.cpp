/*
 * Ties the server together: it opens the stores, wires the services to them, binds the port and
 * answers the app's actions, the film downloads and the password reset page. An accepted socket
 * goes to front_, which plans and admits the body through frontHandlers() and hands a buffered
 * stream back to http_. Actions run through dispatch() to the render, account and export services,
 * and replyJson() leaves the outcome in a thread-local for the log line. bind() comes before
 * serve(), which blocks until stop(); one more thread sweeps until the destructor joins it.
 */
#include "StudioServer.h"

#include "ActionReply.h"
#include "BodyRules.h"
#include "BufferedStream.h"
#include "ClientAddress.h"
#include "CompressedReplies.h"
#include "DiskSpace.h"
#include "DownloadPage.h"
#include "FormBody.h"
#include "HtmlTemplate.h"
#include "InputRules.h"
#include "LoggedPath.h"
#include "MediaStoreFactory.h"
#include "OperatorLog.h"
#include "RequestParams.h"
#include "WebReplies.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <set>
#include <sys/socket.h>

using nlohmann::json;

namespace {
// What the request log may name: known actions only, never a query string (uploads carry the
// password there).
const std::set<std::string> kActions = {"filmbrowser",    "login",        "create",           "forgot",
                                        "apptmp_project", "apptmp_sound", "apptmp_imagesave", "apptmp_render",
                                        "projectnew",     "scenenew",     "soundsave",        "imagesave",
                                        "projectsave",    "projectload"};

// Both values belong to the request this thread is serving: the pre-routing handler resets them,
// replyJson() writes the outcome and the logger reads both at the end. That works only while one
// thread carries a request from routing to logging.
thread_local std::chrono::steady_clock::time_point tRequestStart;
thread_local std::string tOutcome;

// `text`, when given, is the reply as written already.
void replyJson(httplib::Response& response, const json& reply, std::string text = {}) {
    // The outcome is read from `reply` even when `text` is what goes out, so a caller that passes
    // a ready text must still pass a reply with the right success state, or the log line is wrong.
    tOutcome = ActionReply::isSuccess(reply) ? "ok" : "failed: " + reply.value("error", std::string());
    // Replies can hold the user's app key (login) and private ids: never cached.
    response.set_header("Cache-Control", "no-store");
    // Text that was stored before it was checked still gives a reply.
    response.set_content(text.empty() ? reply.dump(-1, ' ', false, json::error_handler_t::replace)
                                      : std::move(text),
                         "application/json; charset=utf-8");
}

// Percent-encodes every byte outside the unreserved URL characters, so a UTF-8 letter becomes one
// group per byte: "ø" is C3 B8 and gives %C3%B8, a space gives %20. The loop variable is unsigned
// because std::isalnum and the index c >> 4 would both go wrong with a negative char.
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
// The slash in the prefix matters: "/vidora" and "/vidora/x" belong to the web version, "/vidorax"
// does not.
bool isWebPath(const std::string& path) {
    return path == "/vidora" || path.rfind("/vidora/", 0) == 0;
}

// The constructor calls this twice, for the slots and for a queue of double the length: 3 slots
// give room for 6 waiting.
std::size_t batchHashingSlots() {
    return HashingGate::slotsFor(std::thread::hardware_concurrency(), StudioServer::kHashingSlots,
                                 StudioServer::kBatchHashingMemory, Secrets::hashMemoryBytes());
}

FrontLimits frontLimits(const ServerConfig& config) {
    FrontLimits limits;
    limits.connectionsPerAddress = static_cast<std::size_t>(config.connectionsPerAddress);
    limits.proxies = TrustedProxies::parse(config.trustedProxies).value_or(TrustedProxies());
    return limits;
}
} // namespace

// Members are built in the order the class declares them, and many take references to earlier ones
// (accounts_ to storage_, folders_ to media_), so moving a declaration can hand out a reference to
// something not yet built. The comma expression creates the data directory before the storage is
// opened.
StudioServer::StudioServer(ServerConfig config, OperatorLog& log)
    : config_(std::move(config)), log_(log), clock_(config_.clockOffsetFile),
      storage_((std::filesystem::create_directories(config_.dataDir),
                StorageFactory::open(config_.databaseUrl(), config_.databasePool))),
      media_(MediaStoreFactory::open(config_)), loginFailures_(*storage_, 10, 15 * 60), logPosts_(30, 60),
      accountAttempts_(kAccountAttemptsPerMinute, 60), addressFailures_(kAddressFailuresPerMinute, 60),
      hashing_(kHashingSlots, kHashingQueue), batchHashing_(batchHashingSlots(), 2 * batchHashingSlots()),
      verified_(15 * 60, 3 * 3600), mail_(config_.mailCommand, log_),
      accounts_(*storage_, secrets_, clock_, log_, mail_, loginFailures_, addressFailures_, verified_,
                hashing_, config_),
      folders_(*media_, config_.scratchDir() + "/render", config_.expiryHours * 3600),
      sweep_(folders_, *storage_, log_, config_.sweepSeconds, config_.expiryHours * 3600),
      accountSweep_(*storage_, log_, *media_), queue_(config_.renderWorkers, config_.renderQueue),
      catalog_(config_.contentDir, log_), render_(folders_, queue_, clock_, log_, config_, *storage_, sweep_),
      export_(*storage_, accounts_, clock_, log_, config_, *media_),
      web_({*storage_, accounts_, accountAttempts_, clock_, log_, config_, folders_, queue_, catalog_,
            secrets_, batchHashing_, mail_, *media_}),
      // Every render request holds a worker while it waits for its render: room for a class of
      // tablets besides the renders. Kept-alive connections wait in the front, not on a worker.
      front_(frontLimits(config_), 64 + static_cast<std::size_t>(config_.renderWorkers + config_.renderQueue),
             kKeepAliveMaxCount, spoolDir(), log_, frontHandlers()) {
    // Accepted connections go to front_ instead of being read by http_ at once; they come back
    // through the `serve` handler once front_ has a stream for them.
    http_.setAdopter([this](int socket) { front_.adopt(socket); });
    // The larger upload limit plus 4 MiB: limits of 10 MiB and 50 MiB give 54 MiB. routes() works
    // out the same sum for uploadLimit, so the two have to change together.
    http_.set_payload_max_length(std::max(config_.maxFrameBytes, config_.maxWavBytes) + 4 * 1024 * 1024);
    http_.set_read_timeout(std::chrono::seconds(30));
    // Replies go out as header and body writes; without TCP_NODELAY the second waits for the
    // client's delayed ACK, 40 ms a request. Accepted sockets inherit it from the listener.
    http_.set_socket_options([](socket_t sock) {
        // These options replace the library's own defaults, so address reuse has to be asked for
        // here as well; without it a restart can fail to bind while old connections are still in
        // TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // The app sends a thousand uploads in a row; let them share a connection.
    http_.set_keep_alive_max_count(kKeepAliveMaxCount);
    http_.set_write_timeout(std::chrono::seconds(30));
    routes();
    // Started last, since sweepLoop() runs at once and uses members and routes() must not race
    // with it.
    sweeper_ = std::thread([this] { sweepLoop(); });
}

StudioServer::~StudioServer() {
    stop();
    {
        // The flag is set under the mutex the sweeper waits with, so the wake-up cannot fall
        // between its check of the flag and its sleep. The sweeper holds that mutex while it
        // works, so this line waits for a sweep under way to end.
        std::lock_guard lock(sweepMutex_);
        stopping_ = true;
    }
    sweepWake_.notify_all();
    sweeper_.join();
    // The renders and encoders still running use the web version's and the actions' state:
    // they end before the members that hold it go (the encoders, which may wait for frames, are
    // stopped first).
    render_.stopEncoders();
    // Comes after stopEncoders(): an encoder still waiting for frames could otherwise keep a
    // worker of the queue from ending.
    queue_.stop();
}

// Returns the port in use, or -1 when binding failed. Port 0 lets the system choose, and the
// chosen port is written back to config_ before baseUrl() is asked for the warning below.
int StudioServer::bind() {
    int port = config_.port == 0 ? http_.bind_to_any_port(config_.bind)
                                 : (http_.bind_to_port(config_.bind, config_.port) ? config_.port : -1);
    if (port > 0) config_.port = port;
    if (port > 0) widenBacklog(port);
    if (port > 0 && config_.publicUrl.empty() && config_.bind != "127.0.0.1" && config_.bind != "localhost")
        log_.warn("listening on " + config_.bind + " without --public-url: film links will name " +
                  config_.baseUrl() + ", which other devices may not reach");
    return port;
}

// The HTTP library listens with a backlog of 5: a class of tablets connecting at once would see
// connections dropped and reset. Listening again on the same socket only widens its queue.
void StudioServer::widenBacklog(int port) {
    // Looks for the listening socket among descriptors 0 to 1023. Numbers that are closed, no
    // socket or not listening fail the tests and are skipped.
    for (int fd = 0; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_storage address{};
        socklen_t addressSize = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0)
            continue;
        // The port is stored in network byte order and sits in a different structure for IPv4 and
        // IPv6. Other families give -1, which matches no port, since bind() calls this only with a
        // port above 0.
        int bound = address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port)
                    : address.ss_family == AF_INET6
                        ? ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port)
                        : -1;
        if (bound == port) ::listen(fd, kListenBacklog);
    }
}

bool StudioServer::serve() {
    // The front has to run before the listener accepts, because the adopter passes it every
    // accepted socket.
    front_.start();
    bool ok = http_.listen_after_bind();
    // Here, on the serving thread, not in stop(): stop() comes from the signal thread, and the
    // front must be down before serve() returns and the server is destroyed.
    front_.stop();
    return ok;
}

void StudioServer::stop() {
    // Makes listen_after_bind() return in serve(), which then takes the front down on its own
    // thread. The destructor calls this too.
    http_.stop();
}

// The callbacks keep `this` and are handed to front_ in the constructor, so they must not outlive
// the server. They cover the life of a connection: `plan` decides on the body from the head,
// `admit` may refuse an upload, `serve` runs the request through http_, and `refused` logs what
// never got that far.
RequestFront::Handlers StudioServer::frontHandlers() {
    RequestFront::Handlers handlers;
    handlers.plan = [this](const RequestHead& head) { return BodyRules::plan(head, config_); };
    handlers.admit = [this](const RequestHead& head, const std::string& address) {
        return admitUpload(head, address);
    };
    handlers.serve = [this](BufferedStream& stream, bool closeAfter) {
        return http_.serve(stream, closeAfter);
    };
    // Requests refused here do not reach the logger set in routes(), so the line is built
    // separately in a like form. `head` may be null; then the address is all there is to name. An
    // action outside kActions is logged as (unknown), which keeps text chosen by the client out of
    // the log.
    handlers.refused = [this](const RequestHead* head, const std::string& address, int status,
                              const std::string& error) {
        std::string line = address;
        if (head) {
            std::string action = head->queryValue("action");
            line += " " + head->method + " " + LoggedPath::of(head->path);
            if (!action.empty())
                line += " action=" + (kActions.count(action) ? action : std::string("(unknown)"));
        }
        log_.warn(line + " status=" + std::to_string(status) + " in=0 failed before its body: " + error);
    };
    return handlers;
}

// Whether an upload may send its body at all, from what its query string carries: a live render
// folder, or a valid name and password. A refused upload costs no memory and no disk.
std::optional<json> StudioServer::admitUpload(const RequestHead& head, const std::string& address) {
    // The body goes to the spool on this disk first: with too little room it is refused before
    // a byte of it comes, and before a password is hashed for it.
    if (!DiskSpace::enough(spoolDir(), head.contentLength, config_.minFreeMegabytes)) {
        log_.error("refused an upload, the disk is nearly full");
        return ActionReply::storageFailure(true);
    }
    // No value means the upload is admitted, a JSON value is the refusal to send. Storage errors
    // are turned into a reply here because this runs from the front, outside the catch in
    // action().
    try {
        std::string action = head.queryValue("action");
        if (action == "apptmp_sound" || action == "apptmp_imagesave") {
            // These two uploads carry no account: the folder name stands in for one. Its form is
            // checked before the lookup, so only well-formed names reach isLive().
            std::string folder = head.queryValue("folder");
            if (!InputRules::isRenderFolder(folder))
                return ActionReply::failure("\"folder\" is not a render folder of this server");
            if (!folders_.isLive(folder, clock_.nowSeconds()))
                return ActionReply::failure("render folder unknown or expired");
            return std::nullopt;
        }
        // The remaining uploads must log in from the query string. `busy` is tested before `ok`,
        // so that an overloaded server is reported as busy and not as a wrong password.
        AccountOutcome who =
            accounts_.authenticate(head.queryValue("name"), head.queryValue("password"), address);
        if (who.busy) return ActionReply::busy();
        if (!who.ok) return ActionReply::failure("not logged in: " + who.error, who.msg);
        return std::nullopt;
    } catch (const StorageError& error) {
        log_.error(std::string("database: ") + error.what());
        return ActionReply::failure("the server's database cannot be reached; try again in a moment");
    }
}

// Holds the mutex except during the wait, when wait_for() releases it. The predicate makes a stray
// wake-up go back to sleep and lets the destructor end the wait early, instead of after up to
// sweepSeconds.
void StudioServer::sweepLoop() {
    std::unique_lock lock(sweepMutex_);
    accountSweep_.runAtStart(clock_.nowSeconds());
    while (!stopping_) {
        render_.sweep(clock_.nowSeconds());
        accountSweep_.runIfDue(clock_.nowSeconds()); // once a day; the wake-ups are more often
        sweepWake_.wait_for(lock, std::chrono::seconds(config_.sweepSeconds), [this] { return stopping_; });
    }
}

void StudioServer::routes() {
    http_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        // Runs before a route is chosen. The outcome has to be cleared because a worker thread
        // serves many requests, and a page that never calls replyJson() would otherwise be logged
        // with the outcome of the one before.
        tRequestStart = std::chrono::steady_clock::now();
        tOutcome.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        // A proxy or monitor asks every few seconds; only a failed answer is news.
        if (request.path == kHealthPath && response.status == 200) return;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                        tRequestStart);
        std::string action = requestParam(request, "action");
        std::string line = request.remote_addr + " " + request.method + " " + LoggedPath::of(request.path);
        if (!action.empty())
            line += " action=" + (kActions.count(action) ? action : std::string("(unknown)"));
        line += " status=" + std::to_string(response.status) + " in=" + std::to_string(request.body.size()) +
                " ms=" + std::to_string(ms.count());
        if (!tOutcome.empty()) line += " " + tOutcome;
        // A failed action normally still goes out with status 200, so the status alone would hide
        // it; the outcome text raises such a line to a warning.
        if (response.status >= 500 || tOutcome.rfind("failed", 0) == 0)
            log_.warn(line);
        else
            log_.info(line);
    });
    http_.set_exception_handler(
        [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            // Stays "unknown" when the thrown value is no std::exception. The text goes to the log
            // only; the client gets a general message.
            std::string what = "unknown";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            log_.error("internal error on " + LoggedPath::of(request.path) + ": " + what);
            response.status = 500;
            replyJson(response, ActionReply::failure("internal server error"));
        });
    // Every reply of the web version carries its headers, also those no route of it made (an
    // unknown path or method, a path too long).
    http_.set_post_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (isWebPath(request.path)) WebReplies::securityHeaders(response);
    });
    http_.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
        // A path too long is refused before it is known: it may have been the web version's.
        if (request.path.empty() || isWebPath(request.path)) WebReplies::securityHeaders(response);
        // A handler's page may already be on its way as a provider of made bytes (compressed or not).
        const bool nothingSent = response.body.empty() && !response.content_provider_;
        // Tested first and without regard to nothingSent: a 413 carries the JSON reply on any
        // path, even if a body was set before. The other cases fill in a page only where the
        // handler left none, so a 404 page made by downloadPage() stays as it is.
        if (response.status == 413) {
            replyJson(response, ActionReply::failure("request too large"));
        } else if (response.status == 404 && nothingSent) {
            web_.notFound(request, response); // the web version's header and a way on
        } else if (nothingSent) {
            response.set_content(
                DownloadPage::page("Ikke fundet", Markup::trusted("<p>Siden findes ikke.</p>")),
                "text/html; charset=utf-8");
        }
        CompressedReplies::finish(request, response);
    });

    // Used by the body readers below when a body passes their own limit, which for forms is 1 MiB
    // and so far under the limit set on http_.
    auto tooLarge = [](httplib::Response& response) {
        response.status = 413;
        replyJson(response, ActionReply::failure("request too large"));
    };
    const std::size_t uploadLimit = std::max(config_.maxFrameBytes, config_.maxWavBytes) + 4 * 1024 * 1024;
    const std::size_t formLimit = 1024 * 1024;
    auto actionHandler = [this](const httplib::Request& request, httplib::Response& response) {
        // Stays empty unless the export service writes a finished reply into it; replyJson() then
        // sends that text instead of writing out `reply`.
        std::string text;
        json reply = action(request, text);
        if (ActionReply::isBusy(reply)) {
            // A busy answer is a passing state, so it gets a 503 and a hint to try again in 2
            // seconds, where other failed actions keep the normal status.
            response.status = 503;
            response.set_header("Retry-After", "2");
        }
        replyJson(response, reply, std::move(text));
    };
    // POST and GET share one handler; only POST needs the reader, which gathers the body up to the
    // limit before the handler runs.
    http_.Post("/scripts/data.php", FormBody::reader(uploadLimit, actionHandler, tooLarge));
    http_.Get("/scripts/data.php", actionHandler);
    http_.Post("/swf_log/register.php",
               FormBody::reader(
                   formLimit,
                   [this](const httplib::Request& request, httplib::Response& response) {
                       replyJson(response, logEntry(request));
                   },
                   tooLarge));
    auto download = [this](const httplib::Request& request, httplib::Response& response) {
        downloadPage(request, response);
    };
    http_.Post("/download.php", FormBody::reader(formLimit, download, tooLarge));
    http_.Get("/download.php", download);
    auto reset = [this](const httplib::Request& request, httplib::Response& response) {
        resetPage(request, response);
    };
    http_.Get("/reset.php", reset);
    http_.Post("/reset.php", FormBody::reader(formLimit, reset, tooLarge));
    http_.Get("/_filmbrowser/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        // The path comes from the client as it is, and only what the catalog resolves is opened.
        // An unresolved one leaves with an empty 404, which the error handler fills.
        auto file = catalog_.resolve(request.matches[1]);
        if (!file) {
            response.status = 404;
            return;
        }
        serveFile(*file, FilmCatalog::contentType(*file), response);
    });
    http_.Get("/render/([0-9a-f]{32})/film\\.mp4", [this](const httplib::Request& request,
                                                          httplib::Response& response) {
        // The route itself lets through exactly 32 lowercase hex digits, so the folder name holds
        // no slash or dot here. A folder past its time and one without a finished film give the
        // same 404.
        std::string folder = request.matches[1];
        if (!folders_.isLive(folder, clock_.nowSeconds()) || !folders_.hasFilm(folder)) {
            response.status = 404;
            return;
        }
        // With download=1 the browser saves the file under a name made from the title; without it
        // the same address plays the film in the page, as downloadPage() uses it.
        if (requestParam(request, "download") == "1")
            response.set_header("Content-Disposition",
                                "attachment; filename=\"" +
                                    InputRules::fileNameFromTitle(requestParam(request, "title")) + ".mp4\"");
        serveStored(folders_.filmKey(folder), "video/mp4", response);
    });
    // For a proxy or a monitor: answered by the process itself, without the database or a disk.
    http_.Get(kHealthPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content("ok\n", "text/plain; charset=utf-8");
    });
    web_.mount(http_);
    http_.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            DownloadPage::page("VIDORA", Markup::trusted("<p>VIDORAs studieserver kører.</p>")),
            "text/html; charset=utf-8");
    });
}

// The one place where storage errors of the actions become replies; without it they would reach
// the exception handler and go out as a 500. The cast tells a full store from other failures,
// since the two get different replies.
json StudioServer::action(const httplib::Request& request, std::string& text) {
    try {
        return dispatch(request, text);
    } catch (const StorageError& error) {
        // The database went away: this request fails, the connection is reopened for the next.
        log_.error(std::string("database: ") + error.what());
        return ActionReply::storageFailure(dynamic_cast<const StorageFullError*>(&error) != nullptr);
    }
}

json StudioServer::dispatch(const httplib::Request& request, std::string& text) {
    const std::string name = requestParam(request, "action");
    if (name == "filmbrowser") {
        json reply = ActionReply::success();
        reply["list"] = catalog_.list(config_.baseUrl());
        return reply;
    }
    if (name == "login" || name == "create" || name == "forgot") return accountAction(name, request);
    if (name == "apptmp_project") return render_.project(request);
    if (name == "apptmp_sound") return render_.sound(request);
    if (name == "apptmp_imagesave") return render_.image(request);
    if (name == "apptmp_render") return render_.render(request);
    // Reached only by known names not handled above, the project, scene, sound and image actions
    // of an account. A name added to kActions without a line of its own ends up here too; an
    // unlisted one is refused below.
    if (kActions.count(name)) return export_.dispatch(name, request, text);
    return ActionReply::failure(name.empty() ? "no \"action\"" : "unknown action");
}

// Serves login, create and forgot. The last two count against the address before any work is done,
// whether or not they succeed.
json StudioServer::accountAction(const std::string& action, const httplib::Request& request) {
    const std::string password = requestParam(request, "password");
    // Failed logins are limited per account and address inside the service.
    if (action != "login" &&
        !accountAttempts_.record(ClientAddress::limitKey(request.remote_addr), clock_.nowSeconds()))
        return ActionReply::failure("too many attempts from this address; try again in a minute",
                                    "alert_login_toomany");
    AccountOutcome outcome;
    if (action == "login")
        outcome = accounts_.login(requestParam(request, "name"), password, request.remote_addr);
    else if (action == "create")
        outcome = accounts_.create(requestParam(request, "name"), password, requestParam(request, "email"));
    else
        outcome = accounts_.forgot(requestParam(request, "email"));
    // Busy has to be asked first, because such an outcome is not a verdict on the name or password
    // and gets the 503 from the action handler.
    if (outcome.busy) return ActionReply::busy();
    if (!outcome.ok) return ActionReply::failure(outcome.error, outcome.msg);
    json reply = ActionReply::success();
    // Forgot ends here: nobody has logged in, so no account data or key may be in its reply.
    if (action == "forgot") return reply;
    reply["ID"] = outcome.user.id;
    reply["name"] = outcome.user.name;
    reply["email"] = outcome.user.email;
    // The app keeps this as its password and sends it back with every export request: a key of
    // this device, so that no device keeps the password itself.
    reply["password"] = outcome.appKey;
    return reply;
}

json StudioServer::logEntry(const httplib::Request& request) {
    std::int64_t now = clock_.nowSeconds();
    // Recorded before the message is looked at, so empty or malformed posts use up the address's
    // allowance as well.
    if (!logPosts_.record(ClientAddress::limitKey(request.remote_addr), now))
        return ActionReply::failure("too many log entries from this address; try again in a minute");
    std::string message = requestParam(request, "message");
    if (message.empty()) return ActionReply::failure("no \"message\"");
    if (!InputRules::isUtf8(message))
        return ActionReply::failure("\"message\" is no UTF-8 text or holds NUL");
    bool cut = message.size() > kMaxLogMessageBytes;
    if (cut) {
        message.resize(kMaxLogMessageBytes);
        // The cut can fall inside a UTF-8 character. Trailing continuation bytes (10xxxxxx) go
        // first, then the lead byte they belonged to: a message ending in E2 82 loses both. A
        // whole multi-byte character at the end is dropped too, so what remains is valid text. The
        // mark adds 6 bytes beyond the limit.
        while (!message.empty() && (static_cast<unsigned char>(message.back()) & 0xC0) == 0x80)
            message.pop_back();
        if (!message.empty() && static_cast<unsigned char>(message.back()) >= 0xC0) message.pop_back();
        message += "\n[cut]";
    }
    try {
        storage_->addLogEntry(LogRecord{now, request.remote_addr, message}, kKeptLogEntries);
    } catch (const StorageError& error) {
        log_.error(std::string("database: ") + error.what());
        return ActionReply::failure("the server's database cannot be reached; try again in a moment");
    }
    json reply = ActionReply::success();
    if (cut) reply["cut"] = true;
    return reply;
}

void StudioServer::downloadPage(const httplib::Request& request, httplib::Response& response) {
    std::string folder = requestParam(request, "folder");
    std::string title = requestParam(request, "title");
    // A title that is too long or not plain text is dropped, and the page is still shown without
    // it.
    if (!InputRules::isPlainText(title, 200)) title.clear();
    // Holds no value when the folder has no time left to give. The film is checked as well, since
    // a folder can be live before its render has finished.
    auto left = folders_.secondsLeft(folder, clock_.nowSeconds());
    if (!left || !folders_.hasFilm(folder)) {
        response.status = 404;
        response.set_content(DownloadPage::missing(), "text/html; charset=utf-8");
        return;
    }
    std::string film = "/render/" + folder + "/film.mp4";
    std::string download = film + "?download=1&title=" + urlEncode(title);
    // Rounded up to whole hours, so the page never says 0 while the film is there: 1 second gives
    // 1, 3600 give 1 and 3601 give 2.
    int hours = static_cast<int>((*left + 3599) / 3600);
    response.set_content(DownloadPage::film(title, film, download, hours, config_.expiryHours),
                         "text/html; charset=utf-8");
}

void StudioServer::resetPage(const httplib::Request& request, httplib::Response& response) {
    std::string token = requestParam(request, "token");
    // Exactly 64 lowercase hex digits. The form is checked before the token is written into the
    // page or looked up, so anything else stops at the 400 below.
    bool tokenOk = token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
    // Set before the first return, so that each answer of this page has it: the address and the
    // form both hold the token.
    response.set_header("Cache-Control", "no-store");
    if (!tokenOk) {
        response.status = 400;
        response.set_content(DownloadPage::page("Ny kode", Markup::trusted("<p>Linket er ikke gyldigt.</p>")),
                             "text/html; charset=utf-8");
        return;
    }
    // GET only shows the form and leaves the account service alone, so opening the link does not
    // use it up. The token travels on in a hidden field, and the POST that follows does the
    // change.
    if (request.method == "GET") {
        static const HtmlTemplate form(
            R"(<form method="post" action="/reset.php"><input type="hidden" name="token" value="{{=token}}">)"
            R"(<p><label>Ny kode<br><input type="password" name="password" required></label></p>)"
            R"(<p><button class="knap" type="submit">Gem ny kode</button></p></form>)");
        response.set_content(DownloadPage::page("Ny kode", form.render({{"token", token}})),
                             "text/html; charset=utf-8");
        return;
    }
    AccountOutcome outcome = accounts_.resetPassword(token, requestParam(request, "password"));
    if (!outcome.ok) {
        response.status = 400;
        response.set_content(
            DownloadPage::page(
                "Ny kode", Markup::trusted("<p>Koden blev ikke ændret: linket er brugt eller for gammelt, "
                                           "eller koden er tom. Bed om en ny kode i appen.</p>")),
            "text/html; charset=utf-8");
        return;
    }
    static const HtmlTemplate saved("<p>Din nye kode er gemt. Du kan nu logge ind som {{=name}}.</p>");
    response.set_content(DownloadPage::page("Ny kode", saved.render({{"name", outcome.user.name}})),
                         "text/html; charset=utf-8");
}

// A film from the media store, read piece by piece as the client takes it (ranges included).
void StudioServer::serveStored(const std::string& key, const std::string& type, httplib::Response& response) {
    // The reader is null when the film cannot be opened, which can happen although the route has
    // just checked for it, as a sweep may run in between.
    std::shared_ptr<MediaReader> reader = media_->open(key);
    if (!reader) {
        response.status = 404;
        return;
    }
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content_provider(static_cast<std::size_t>(reader->size()), type,
                                  [reader](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // One call sends at most 64 KiB and the library calls again
                                      // with a higher offset until the range is done: 200000 bytes
                                      // take three calls of 65536 and one of 3392. The captured
                                      // shared pointer keeps the reader open until the library
                                      // lets go of the provider.
                                      char buffer[64 * 1024];
                                      long long got =
                                          reader->read(offset, buffer, std::min(length, sizeof buffer));
                                      // The length has been announced by now, so the reply can no
                                      // longer turn into an error; false breaks off the transfer.
                                      if (got <= 0) return false;
                                      sink.write(buffer, static_cast<std::size_t>(got));
                                      return true;
                                  });
}

// Like serveStored(), for a file on disk. Size and stream are both checked before a header is set,
// so a file that is gone gives a plain 404. Each request opens its own stream and shares no read
// position with another.
void StudioServer::serveFile(const std::string& path, const std::string& type, httplib::Response& response) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*in) {
        response.status = 404;
        return;
    }
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content_provider(static_cast<std::size_t>(size), type,
                                  [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      char buffer[64 * 1024];
                                      // A read that came up short leaves the stream in a failed
                                      // state, in which seekg() does nothing, so the flags are
                                      // cleared before each seek.
                                      in->clear();
                                      in->seekg(static_cast<std::streamoff>(offset));
                                      std::size_t want = std::min(length, sizeof buffer);
                                      in->read(buffer, static_cast<std::streamsize>(want));
                                      // The count actually read is used, not `want`: if the file
                                      // has shrunk since its size was taken, the last piece is
                                      // shorter and the next call ends the transfer.
                                      std::streamsize got = in->gcount();
                                      if (got <= 0) return false;
                                      sink.write(buffer, static_cast<std::size_t>(got));
                                      return true;
                                  });
}
