// Requests a second of the web version's pages and files and of the app's hot requests, against
// the real server on loopback, with wrk sending a browser's Accept-Encoding. Beside each, nginx
// (started here on a free loopback port, gzip on) serves the same bytes as files, so `ratio` is
// server / nginx on the same machine in the same run. Without nginx the comparison is skipped.
//   list page of 100 films, the tutorial films' page, a style sheet, a script, "projectload" of a
//   1 080-frame film, and a login with the device's app key and with the (remembered) password.
#include "ServerProcess.h"
#include "TestMedia.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <regex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace {
// Sent to the server and to nginx alike. The server may answer in any of the four encodings, while
// nginx, configured below with gzip alone, can answer only gzip or plain bytes.
const char* kBrowserEncodings = "gzip, deflate, br, zstd";
const int kListFilms = 100;
const int kLongFilmFrames = 1080;

// Collects what the command writes to standard output, line by line until the pipe closes.
// Standard error is not captured unless the command redirects it, as wrk() does with `2>&1`. An
// empty string comes back when the pipe cannot be opened, so callers must treat "no output" as a
// failure.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    pclose(pipe);
    return out;
}

// `command -v` is built into the shell and exits with 0 only when the name resolves, so nothing is
// started just to find out whether it is there.
bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Port 0 in the bind makes the kernel choose an unused port, and getsockname reads back which one
// it was. The socket is closed again because nginx has to listen on that number itself.
int freePort() {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    close(sock);
    return port;
}

// nginx on its own folder: every file of `files` under its name, gzip on as a site would have it.
class Nginx {
public:
    // The steps depend on their order: the folder, the files, the port, the configuration that
    // names both, and only then the process. If mkdtemp fails, dir_ stays empty and pid_ stays -1,
    // which the destructor takes as nothing to stop and nothing to remove.
    explicit Nginx(const std::map<std::string, std::string>& files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vidora-nginx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir_ = pattern;
        std::filesystem::create_directories(dir_ + "/www");
        // Its workers may run as another user: the folder must be readable to them.
        std::filesystem::permissions(
            dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
        for (const auto& [name, body] : files)
            std::ofstream(dir_ + "/www/" + name, std::ios::binary) << body;
        port_ = freePort();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the fork. `daemon off` keeps nginx in the forked process, which makes
        // pid_ the master that the destructor signals. All temp paths lie inside dir_, so no
        // system folder has to be writable.
        std::ofstream(dir_ + "/nginx.conf")
            << "worker_processes auto;\ndaemon off;\npid " << dir_ << "/nginx.pid;\nerror_log " << dir_
            << "/error.log;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
            << "  client_body_temp_path " << dir_ << "/body;\n  proxy_temp_path " << dir_
            << "/proxy;\n  fastcgi_temp_path " << dir_ << "/fastcgi;\n  uwsgi_temp_path " << dir_
            << "/uwsgi;\n  scgi_temp_path " << dir_ << "/scgi;\n"
            << "  types { text/html html; text/css css; text/javascript js; application/json json; }\n"
            << "  gzip on;\n  gzip_vary on;\n  gzip_types text/css text/javascript application/json;\n"
            << "  server { listen 127.0.0.1:" << port_ << "; root " << dir_ << "/www; }\n}\n";
        pid_ = fork();
        if (pid_ == 0) {
            // `-e` sets the error log before the configuration is read, so that early messages
            // also land in dir_. execlp returns only on failure.
            execlp("nginx", "nginx", "-p", dir_.c_str(), "-e", (dir_ + "/error.log").c_str(), "-c",
                   (dir_ + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
            // _exit rather than exit: the child is a copy of the benchmark, and must not run the
            // parent's exit handlers or static destructors.
            _exit(127);
        }
        // Waits until nginx answers, with at most 100 pauses of 20 ms, about two seconds. Any HTTP
        // reply ends the wait, even an error status, since `www` holds no index page and only the
        // listening matters here.
        httplib::Client probe("127.0.0.1", port_);
        for (int i = 0; i < 100 && !probe.Get("/"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Nginx() {
        if (pid_ > 0) {
            // SIGQUIT asks nginx for a graceful stop. waitpid then reaps it, so that the folder is
            // removed only after the master has ended and no longer uses it.
            kill(pid_, SIGQUIT);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// The outcome of one wrk run. It starts as a failure with no rate, so a result counts as good only
// once output has been read and judged.
struct Wrk {
    double rps = 0;
    bool errors = true;
};

// wrk for a few seconds; `script` (Lua) may set the method and body.
Wrk wrk(const std::string& url, const std::vector<std::string>& headers, const std::string& script = "") {
    // Two threads sharing 16 connections for three seconds, the same load for the server and for
    // nginx.
    std::string command = "wrk -t2 -c16 -d3s";
    for (const std::string& header : headers)
        command += " -H '" + header + "'";
    if (!script.empty()) command += " -s '" + script + "'";
    // The single quotes keep the shell from acting on the `&` of a query string or the `;` of a
    // cookie. For the same reason a url, header or script path passed in must not contain a single
    // quote.
    std::string out = run(command + " '" + url + "' 2>&1");
    Wrk result;
    std::smatch found;
    if (std::regex_search(out, found, std::regex("Requests/sec:\\s+([0-9.]+)")))
        result.rps = std::stod(found[1].str());
    // A missing or zero rate counts as an error, which covers wrk failing to start. wrk prints the
    // "Non-2xx" and "Socket errors" lines only when there were some, so finding the words is
    // enough.
    result.errors = result.rps == 0 || out.find("Non-2xx") != std::string::npos ||
                    out.find("Socket errors") != std::string::npos ||
                    std::regex_search(out, std::regex("replies without success: [1-9]"));
    return result;
}

// Everything the benchmarks share, made once by site(). Members are destroyed in reverse order, so
// nginx stops before the server does.
struct Site {
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<httplib::Client> client;
    std::string session; // the Cookie header of a logged-in browser
    std::string appKey;
    long long longFilm = 0;
    std::string loginScript;         // wrk's Lua for the app's login with its key
    std::string passwordLoginScript; // and with the password (remembered, a new key each time)
    std::unique_ptr<Nginx> nginx;
    std::map<std::string, std::string> paths; // name at nginx -> path at the server
};

// Performs an app request as the account Anne. insert leaves keys that are already there alone, so
// a caller can pass its own name or password. appKey must have been set by the login first.
json as(Site& site, std::map<std::string, std::string> variables) {
    variables.insert({{"name", "Anne"}, {"password", site.appKey}});
    return site.server->action(variables);
}

// Takes two requests: "projectnew" gives the ID, then "projectsave" stores the timeline under it.
// A reply without a numeric ID makes the JSON conversion throw, which stops the set-up instead of
// measuring an incomplete account.
long long film(Site& site, const std::string& title, long long image, int frames) {
    long long project =
        as(site, {{"action", "projectnew"}, {"title", title}, {"format", "ipad"}})["project"]["ID"];
    // Two empty sound tracks and one `img` entry a frame. Every entry names the same image, so the
    // 1 080-frame film needs no more uploads than a short one: with `frames` 2, `img` holds two
    // equal objects.
    json timeline = {{"snd0", json::array()}, {"snd1", json::array()}, {"img", json::array()}};
    for (int i = 0; i < frames; ++i)
        timeline["img"].push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", image}});
    as(site, {{"action", "projectsave"},
              {"ID", std::to_string(project)},
              {"title", title},
              {"mixer", "[]"},
              {"timeline", timeline.dump()},
              {"format", "ipad"},
              {"public", "0"},
              {"groups", ""}});
    return project;
}

// Needs longFilm and appKey, so it can be called only after both are set. The login travels in the
// query, which lets wrk load the film with a plain GET and no script.
std::string projectLoadPath(const Site& site) {
    return "/scripts/data.php" + ServerProcess::queryString({{"action", "projectload"},
                                                             {"ID", std::to_string(site.longFilm)},
                                                             {"name", "Anne"},
                                                             {"password", site.appKey}});
}

// Built on the first call and kept until the program exits, so the uploads and saves are paid
// once, before the timed loop of whichever benchmark runs first.
Site& site() {
    static Site made = [] {
        Site s;
        s.server = std::make_unique<ServerProcess>();
        s.client = std::make_unique<httplib::Client>("127.0.0.1", s.server->port());
        s.server->action(
            {{"action", "create"}, {"name", "Anne"}, {"password", "annes kode"}, {"email", "anne@skole.dk"}});
        // The login reply's "password" is the app key, not the password that was typed. App
        // requests send this key from here on, while webSession below takes the typed one.
        s.appKey =
            s.server->action({{"action", "login"}, {"name", "Anne"}, {"password", "annes kode"}})["password"];
        long long project =
            as(s, {{"action", "projectnew"}, {"title", "Billeder"}, {"format", "ipad"}})["project"]["ID"];
        long long scene = as(s, {{"action", "scenenew"},
                                 {"projectID", std::to_string(project)},
                                 {"title", "Scene"}})["scene"]["ID"];
        long long image = s.server->upload({{"action", "imagesave"},
                                            {"name", "Anne"},
                                            {"password", s.appKey},
                                            {"format", "ipad"},
                                            {"projectID", std::to_string(project)},
                                            {"sceneID", std::to_string(scene)}},
                                           TestMedia::jpegs(1)[0])["img"]["ID"];
        for (int i = 1; i < kListFilms; ++i)
            film(s, "Film " + std::to_string(i), image, 24);
        s.longFilm = film(s, "Lang film", image, kLongFilmFrames);

        s.session = s.server->webSession("Anne", "annes kode");

        auto script = [&](const std::string& name, const std::string& password) {
            std::string path = s.server->workDir() + "/" + name + ".lua";
            std::ofstream(path)
                << "wrk.method = \"POST\"\nwrk.body = \"action=login&name=Anne&password=" << password
                << "\"\nwrk.headers[\"Content-Type\"] = \"application/x-www-form-urlencoded\"\n"
                << "local failed = 0\nresponse = function(status, headers, body)\n"
                << "  if not string.find(body, '\"success\":true', 1, true) then failed = failed + 1 end\n"
                << "end\ndone = function() io.write(string.format(\"replies without success: %d\\n\", "
                   "failed)) end\n";
            return path;
        };
        s.loginScript = script("login", s.appKey);
        // The password is already percent-encoded because the script puts it into a form-encoded
        // body as it stands: `%20` is the space in "annes kode".
        s.passwordLoginScript = script("password", "annes%20kode");

        // The extensions matter at nginx: its `types` block derives the content type from them,
        // and the content type decides whether gzip applies.
        s.paths = {{"mine.html", "/vidora/mine"},
                   {"film.html", "/vidora/film"},
                   {"vidora.css", "/vidora/static/vidora.css"},
                   {"player.js", "/vidora/static/player.js"},
                   {"projectload.json", projectLoadPath(s)}};
        if (have("nginx")) {
            // The same bytes as the server gives a browser, uncompressed.
            std::map<std::string, std::string> files;
            // Asking for `identity` gives nginx plain files, so it does its own compressing for
            // each request. The cookie makes these the logged-in pages that wrk also fetches.
            for (const auto& [name, path] : s.paths)
                files[name] =
                    s.client->Get(path, {{"Cookie", s.session}, {"Accept-Encoding", "identity"}})->body;
            s.nginx = std::make_unique<Nginx>(files);
        }
        return s;
    }();
    return made;
}

void compare(benchmark::State& state, const std::string& name, const std::string& script = "") {
    Site& s = site();
    if (!have("wrk")) return state.SkipWithError("wrk missing (scripts/setup.sh installs it)");
    const std::vector<std::string> headers = {"Accept-Encoding: " + std::string(kBrowserEncodings),
                                              "Cookie: " + s.session};
    // "login" is tested first, since at() throws for a name that is not in the map.
    const std::string path = name == "login" ? "/scripts/data.php" : s.paths.at(name);
    httplib::Client raw("127.0.0.1", s.server->port());
    raw.set_decompress(false); // the bytes as they travel
    auto sample = raw.Get(name == "login" ? "/" : path,
                          {{"Cookie", s.session}, {"Accept-Encoding", kBrowserEncodings}});
    for (auto _ : state) {
        Wrk server = wrk(s.server->baseUrl() + path, headers, script);
        if (server.errors) state.SkipWithError("errors or non-2xx replies from the server");
        state.counters["server_rps"] = server.rps;
        // A login has no counterpart among nginx's static files, so only the server's rate is
        // reported for it.
        if (!s.nginx || name == "login") continue;
        Wrk nginx = wrk(s.nginx->url(name), headers);
        if (nginx.errors) state.SkipWithError("errors or non-2xx replies from nginx");
        state.counters["nginx_rps"] = nginx.rps;
        // Above 1 the server is the faster one: 9 000 requests a second against nginx's 12 000
        // gives 0.75.
        state.counters["ratio"] = nginx.rps > 0 ? server.rps / nginx.rps : 0;
    }
    if (name == "projectload.json" && (!sample || sample->body.find("\"success\":true") == std::string::npos))
        state.SkipWithError("projectload failed");
    if (sample && name != "login") {
        state.counters["bytes"] = static_cast<double>(sample->body.size());
        state.SetLabel("Content-Encoding: " + sample->get_header_value("Content-Encoding"));
    }
    // Set last on purpose of order: a later label replaces an earlier one, so without nginx this
    // text is shown instead of the encoding.
    if (!s.nginx && name != "login") state.SetLabel("nginx missing: no comparison");
}
} // namespace

static void BM_ListPage100Films(benchmark::State& state) {
    compare(state, "mine.html");
}
static void BM_TutorialFilmsPage(benchmark::State& state) {
    compare(state, "film.html");
}
static void BM_StyleSheet(benchmark::State& state) {
    compare(state, "vidora.css");
}
static void BM_PlayerScript(benchmark::State& state) {
    compare(state, "player.js");
}
static void BM_ProjectLoad1080Frames(benchmark::State& state) {
    compare(state, "projectload.json");
}
static void BM_LoginWithAppKey(benchmark::State& state) {
    compare(state, "login", site().loginScript);
}
// One iteration is already a full wrk run, or two with nginx, so the library must not choose a
// count of its own. Real time is used because the work happens in other processes, whose CPU time
// this one does not see.
BENCHMARK(BM_ListPage100Films)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TutorialFilmsPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StyleSheet)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlayerScript)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
static void BM_LoginWithPassword(benchmark::State& state) {
    compare(state, "login", site().passwordLoginScript);
}
BENCHMARK(BM_ProjectLoad1080Frames)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LoginWithAppKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LoginWithPassword)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
