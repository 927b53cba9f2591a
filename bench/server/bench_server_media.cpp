// The media store under an online export: 1 080 frames of 1024 x 576 uploaded with "imagesave"
// by four clients at once, the SQLite file with the folder store (the default), PostgreSQL with
// the folder store and PostgreSQL with the media in the database; through one server process, or
// two processes (a data folder each) sharing the database and the store, straight or behind the
// shipped nginx site. And the list of films with the pictures it shows, in the same deployments.
#include "NginxRig.h"
#include "Secrets.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

using nlohmann::json;

namespace {
// The number of uploads in a pass and also the number of distinct record IDs the replies must
// name, so the upload check follows this constant when it changes.
const int kFrames = 1080;
const int kClients = 4;

// The store codes used throughout: 0 is SQLite and 1 is PostgreSQL, both with the folder store;
// other values fall through to the database store. deploy() tests the same codes, so a new one
// needs a change in both places.
const char* storeName(int store) {
    return store == 0 ? "sqlite+folder" : store == 1 ? "postgres+folder" : "postgres+database";
}

// Owns the server processes, the optional proxy and the temporary folder of one run, so letting go
// of the pointer that deploy() returns takes the whole set-up down, also when a benchmark returns
// early.
struct Deployment {
    std::string shared;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    std::unique_ptr<NginxRig> nginx; // in front of every process, or none
    // Where client number `c` sends its requests: the proxy, or the processes in turn.
    int portFor(int c) const {
        // With two processes and no proxy, clients 0 and 2 go to the first and clients 1 and 3 to
        // the second. `processes` must not be empty here, as the remainder would divide by zero.
        return nginx ? nginx->port() : processes[static_cast<std::size_t>(c) % processes.size()]->port();
    }
    ~Deployment() {
        // The order matters: the proxy goes before the servers it forwards to, and the servers go
        // before the folder that holds their SQLite file or media. Members are destroyed only
        // after this body, so without the explicit calls the folder would be removed under running
        // servers.
        nginx.reset();
        processes.clear();
        // The error_code form of remove_all reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ec;
        if (!shared.empty()) std::filesystem::remove_all(shared, ec);
    }
};

// Starts `count` servers on one database and one media store, then the proxy if asked for. If a
// start throws, the half-built Deployment is destroyed on the way out, which stops what already
// runs and removes the folder. Call canRun() first.
std::unique_ptr<Deployment> deploy(int store, int count, bool behindNginx = false) {
    auto made = std::make_unique<Deployment>();
    made->shared =
        (std::filesystem::temp_directory_path() / ("vidora-bench-media-" + Secrets::randomHex(4))).string();
    std::filesystem::create_directories(made->shared);
    std::vector<std::string> args;
    // SQLite serves several processes of one machine only: its file beside the shared store.
    args = {"--database", store > 0 ? std::string(std::getenv("VIDORA_BENCH_POSTGRES"))
                                    : "sqlite:" + made->shared + "/vidora.sqlite"};
    // With the database store the servers are not told of the shared folder, though it is still
    // created above and removed at the end.
    if (store == 2)
        args.insert(args.end(), {"--media-store", "database"});
    else
        args.insert(args.end(), {"--media-folder", made->shared});
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> own = args;
        // Later processes are given the first one's clock file, so process 0 has to be in place
        // before the others are started.
        if (i > 0) own.insert(own.end(), {"--clock-offset-file", made->processes[0]->clockFile()});
        if (behindNginx) own.insert(own.end(), {"--trusted-proxies", "127.0.0.1"});
        made->processes.push_back(std::make_unique<ServerProcess>(own));
    }
    // The proxy is made last because it needs the port of each server, and those are known only
    // once the processes exist.
    if (behindNginx) {
        std::vector<int> ports;
        for (const auto& process : made->processes)
            ports.push_back(process->port());
        made->nginx = std::make_unique<NginxRig>(ports);
    }
    return made;
}

// Skips the run with a message when what it needs is missing; gives whether it can go on.
bool canRun(benchmark::State& state, int store, bool behindNginx) {
    // Must run before deploy(), which uses the variable unchecked. SkipWithError only marks the
    // run, so the callers have to return on false.
    if (store > 0 && !std::getenv("VIDORA_BENCH_POSTGRES")) {
        state.SkipWithError("VIDORA_BENCH_POSTGRES unset: no PostgreSQL to measure");
        return false;
    }
    if (behindNginx && !NginxRig::available()) {
        state.SkipWithError("no nginx (scripts/setup.sh installs it)");
        return false;
    }
    return true;
}

// For store 1, two processes and the proxy this gives "postgres+folder, 2 process(es) behind
// nginx".
std::string label(int store, int count, bool behindNginx) {
    return std::string(storeName(store)) + ", " + std::to_string(count) + " process(es)" +
           (behindNginx ? " behind nginx" : "");
}

// Sorts the caller's vector in place and picks one measured value, without interpolation: of 2160
// values the 99th percentile is index 2160 * 99 / 100 = 2138. `percent` must stay below 100, as
// 100 would index one past the end. No values give 0.
double percentile(std::vector<double>& values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<std::size_t>(percent) / 100];
}
} // namespace

static void BM_Upload1080Frames(benchmark::State& state) {
    const int store = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool behindNginx = state.range(2) != 0;
    // Checked before the frames are made and the servers started, so a skipped combination costs
    // almost nothing.
    if (!canRun(state, store, behindNginx)) return;
    state.SetLabel(label(store, count, behindNginx));
    // Static, so the JPEGs are made once and reused when the function is entered again for the
    // next combination of arguments.
    static const std::vector<std::string> frames = TestMedia::jpegs(kFrames);
    auto deployment = deploy(store, count, behindNginx);
    static int run = 0;
    // Runs on PostgreSQL share the database named by the environment, so the account needs a fresh
    // name each time: the counter separates runs within this program, the random part separates
    // separate starts of it.
    const std::string name = "Bench" + std::to_string(++run) + Secrets::randomHex(3);
    std::map<std::string, std::string> who{{"name", name}, {"password", "bench kode"}};
    ServerProcess& first = *deployment->processes[0];
    first.action({{"action", "create"}, {"name", name}, {"password", "bench kode"}, {"email", "b@skole.dk"}});
    std::vector<double> latencies;
    double seconds = 0;
    for (auto _ : state) {
        // Adds the account's name and password to a request. insert() leaves existing keys alone,
        // so a value given by the caller wins over the one in `who`.
        auto with = [&](std::map<std::string, std::string> v) {
            v.insert(who.begin(), who.end());
            return v;
        };
        // Each pass gets a project and scene of its own, so the second does not upload into a
        // scene already holding 1080 images. These requests fall outside the time that is
        // reported.
        json project = first.action(with({{"action", "projectnew"}, {"title", "Bench"}, {"format", "ipad"}}));
        const std::string projectId = std::to_string(project["project"].value("ID", 0LL));
        json scene =
            first.action(with({{"action", "scenenew"}, {"projectID", projectId}, {"title", "Scene"}}));
        // Built once and only read by the client threads: the parameters travel in the URL and the
        // JPEG alone is the body.
        const std::string query =
            ServerProcess::queryString(with({{"action", "imagesave"},
                                             {"format", "ipad"},
                                             {"projectID", projectId},
                                             {"sceneID", std::to_string(scene["scene"].value("ID", 0LL))}}));
        // `next` hands out frame numbers, so a quick client uploads more than a slow one and no
        // frame is sent twice. Each client takes one number too many before it stops, which leaves
        // `next` at 1084 for four clients.
        std::atomic<int> next{0}, failed{0};
        // One inner vector per client: a thread appends only to its own, and the outer vectors
        // keep their size while the threads run, so no lock is needed.
        std::vector<std::vector<double>> each(kClients);
        std::vector<std::vector<long long>> ids(kClients); // the records the replies name
        // Taken before the threads start, so the measured time includes starting them and opening
        // their connections.
        auto started = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        // `c` is captured by value because the loop variable changes while the threads run; the
        // rest is captured by reference and outlives them thanks to the joins below.
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", deployment->portFor(c));
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true); // else the body waits for the ACK of the head, 40 ms
                for (int i; (i = next++) < kFrames;) {
                    auto sent = std::chrono::steady_clock::now();
                    auto reply = client.Post(("/scripts/data.php?" + query).c_str(), frames[i], "image/jpeg");
                    // Covers the request up to the complete reply, not the parsing below. A failed
                    // request adds its time as well.
                    each[c].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                            .count());
                    // With exceptions turned off, a malformed body gives a discarded value where
                    // it would otherwise throw, and an exception leaving a thread would end the
                    // program. A lost reply or another status gives null, and neither counts as an
                    // object below.
                    json answer =
                        reply && reply->status == 200 ? json::parse(reply->body, nullptr, false) : json();
                    // is_object() has to come first, since value() throws on anything else. A
                    // reply without "img" also counts as failed: operator[] adds a null there,
                    // which is not an object.
                    if (!answer.is_object() || !answer.value("success", false) || !answer["img"].is_object())
                        ++failed;
                    else
                        ids[c].push_back(answer["img"].value("ID", 0LL));
                }
            });
        for (auto& client : clients)
            client.join();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // With UseManualTime this is the time reported for the pass; making the project, the scene
        // and the checks stay out of it.
        state.SetIterationTime(took);
        seconds += took;
        // Merges the IDs from the clients to catch two uploads answered with the same record. One
        // such pair among successful replies leaves 1079 distinct IDs, which counts as an error
        // although `failed` is 0.
        std::set<long long> distinct;
        for (const auto& part : ids)
            distinct.insert(part.begin(), part.end());
        if (failed > 0 || distinct.size() != kFrames) state.SkipWithError("an upload failed");
        for (auto& part : each)
            latencies.insert(latencies.end(), part.begin(), part.end());
    }
    // The percentiles are taken over the uploads of both passes together, not per pass and then
    // averaged.
    state.counters["p50_ms"] = percentile(latencies, 50);
    state.counters["p99_ms"] = percentile(latencies, 99);
    // Total frames over total time: two passes taking 10 s together give 1080 * 2 / 10 = 216
    // frames per second. The guard avoids dividing by zero when no pass was timed.
    if (seconds > 0)
        state.counters["frames_per_s"] = kFrames * static_cast<double>(state.iterations()) / seconds;
}
// One process straight, two straight, two behind the shipped nginx site.
static void deployments(benchmark::internal::Benchmark* bench) {
    // The names follow the order of range(0), range(1) and range(2) in the benchmarks. Three
    // stores times three set-ups give nine runs for each benchmark this is applied to; one process
    // behind nginx is not among them.
    bench->ArgNames({"store", "processes", "nginx"});
    for (int store : {0, 1, 2})
        for (auto [count, nginx] : {std::pair{1, 0}, {2, 0}, {2, 1}})
            bench->Args({store, count, nginx});
}
BENCHMARK(BM_Upload1080Frames)->Apply(deployments)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// "Mine film" with 20 films of 3 frames each, and the 20 pictures it shows, as a browser opens
// it: four clients, each view the page then its pictures one after another (made once, then
// read from the media store), for 3 seconds. `views_per_s`, and each view's `p50_ms`, `p99_ms`.
static void BM_ListPageWithPictures(benchmark::State& state) {
    const int store = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool behindNginx = state.range(2) != 0;
    if (!canRun(state, store, behindNginx)) return;
    state.SetLabel(label(store, count, behindNginx));
    constexpr int kFilms = 20;
    const auto jpegs = TestMedia::jpegs(3);
    auto deployment = deploy(store, count, behindNginx);
    ServerProcess& first = *deployment->processes[0];
    const std::string name = "Liste" + Secrets::randomHex(3);
    std::map<std::string, std::string> who{{"name", name}, {"password", "bench kode"}};
    auto with = [&](std::map<std::string, std::string> v) {
        v.insert(who.begin(), who.end());
        return v;
    };
    first.action(with({{"action", "create"}, {"email", name + "@skole.dk"}}));
    // projectsave below takes the numeric user ID as well as the name and password.
    const long long userId = first.action(with({{"action", "login"}})).value("ID", 0LL);
    for (int f = 0; f < kFilms; ++f) {
        const std::string project = std::to_string(first
                                                       .action(with({{"action", "projectnew"},
                                                                     {"title", "Film " + std::to_string(f)},
                                                                     {"format", "ipad"}}))["project"]
                                                       .value("ID", 0LL));
        const std::string scene = std::to_string(
            first
                .action(with({{"action", "scenenew"}, {"projectID", project}, {"title", "Scene 1"}}))["scene"]
                .value("ID", 0LL));
        // Two empty sound tracks and an image track, which is filled with the IDs from the upload
        // replies. The film can therefore be saved only after its three images are uploaded.
        json timeline = {{"snd0", json::array()}, {"snd1", json::array()}, {"img", json::array()}};
        for (const std::string& jpeg : jpegs) {
            json image = first.upload(with({{"action", "imagesave"},
                                            {"format", "ipad"},
                                            {"projectID", project},
                                            {"sceneID", scene}}),
                                      jpeg);
            timeline["img"].push_back(
                {{"thumb", json::object()}, {"node", json::object()}, {"ID", image["img"].value("ID", 0LL)}});
        }
        first.action(with({{"action", "projectsave"},
                           {"ID", project},
                           {"userID", std::to_string(userId)},
                           {"title", "Film " + std::to_string(f)},
                           {"mixer", "[]"},
                           {"timeline", timeline.dump()},
                           {"format", "ipad"},
                           {"public", "0"},
                           {"groups", ""}}));
    }
    // The page requests identify the user by this cookie, not by name and password. With two
    // processes the second one gets it too, so a session opened at the first must be accepted
    // there or the views count as failed.
    const std::string cookie = first.webSession(name, "bench kode");
    // The pictures the page shows, each asked for once so that the views read them from the store.
    std::vector<std::string> pictures;
    {
        httplib::Client client("127.0.0.1", deployment->portFor(0));
        auto page = client.Get("/vidora/mine", {{"Cookie", cookie}});
        // No reply gives an empty body, hence no pictures, and the count check below ends the run.
        const std::string body = page ? page->body : "";
        // Takes the text from each "/vidora/thumb/" up to the next double quote:
        // src="/vidora/thumb/7" gives /vidora/thumb/7. Searching on from at + 1 moves past the
        // match just found.
        for (auto at = body.find("/vidora/thumb/"); at != std::string::npos;
             at = body.find("/vidora/thumb/", at + 1))
            pictures.push_back(body.substr(at, body.find('"', at) - at));
        for (const std::string& picture : pictures)
            client.Get(picture.c_str(), {{"Cookie", cookie}});
    }
    // Insists on one picture per film, because a page with fewer would make a view cheaper and the
    // figures incomparable between deployments.
    if (pictures.size() != static_cast<std::size_t>(kFilms)) {
        state.SkipWithError(("the list shows " + std::to_string(pictures.size()) + " pictures").c_str());
        return;
    }
    std::vector<double> latencies;
    double seconds = 0;
    long long views = 0;
    for (auto _ : state) {
        std::atomic<int> failed{0};
        std::vector<std::vector<double>> each(kClients);
        const auto started = std::chrono::steady_clock::now();
        // Checked only before a view begins, so a view under way at the deadline is finished and
        // counted. That is why the rate below divides by the measured time and not by 3.
        const auto until = started + std::chrono::seconds(3);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", deployment->portFor(c));
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                const httplib::Headers headers{{"Cookie", cookie}};
                while (std::chrono::steady_clock::now() < until) {
                    const auto sent = std::chrono::steady_clock::now();
                    auto page = client.Get("/vidora/mine", headers);
                    if (!page || page->status != 200) ++failed;
                    // A view is 21 requests in sequence on one connection, the page and its 20
                    // pictures, and its latency spans them all. A failure is counted but does not
                    // cut the view short.
                    for (const std::string& picture : pictures) {
                        auto reply = client.Get(picture.c_str(), headers);
                        if (!reply || reply->status != 200) ++failed;
                    }
                    each[c].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                            .count());
                }
            });
        for (auto& client : clients)
            client.join();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(took);
        seconds += took;
        if (failed > 0) state.SkipWithError("a request failed");
        for (auto& part : each) {
            views += static_cast<long long>(part.size());
            latencies.insert(latencies.end(), part.begin(), part.end());
        }
    }
    state.counters["p50_ms"] = percentile(latencies, 50);
    state.counters["p99_ms"] = percentile(latencies, 99);
    if (seconds > 0) state.counters["views_per_s"] = static_cast<double>(views) / seconds;
}
// One pass is enough because it is bounded by time. The reported iteration time is therefore about
// 3 seconds whatever the speed; the counters carry the result.
BENCHMARK(BM_ListPageWithPictures)
    ->Apply(deployments)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Classes of 30 pupils, each capturing a frame every 5 seconds (an "imagesave" of a 1024 x 576
// JPEG into a film of its own), every pupil's list page ("Mine film") fetched every 30 seconds
// as an open web version does: one server process, more classes each step, until the 99th
// percentile of a frame's upload (from the moment it was due, so a late client counts) passes
// 200 ms. `classes` = the most classes that stayed within it; `p99_ms_N` per step.
static void BM_ClassCapacity(benchmark::State& state) {
    const int store = static_cast<int>(state.range(0));
    if (!canRun(state, store, false)) return;
    state.SetLabel(storeName(store));
    constexpr int kPupils = 30;
    constexpr double kSecondsPerStep = 15;
    // Each thread sends one request at a time, so this caps the requests under way at 96. With one
    // class only the first 30 threads have a pupil; with 256 classes each has 80.
    constexpr int kThreads = 96;
    const std::string frame = TestMedia::jpegs(1)[0];
    auto deployment = deploy(store, 1);
    ServerProcess& server = *deployment->processes[0];
    struct Pupil {
        std::string query;  // its film's "imagesave"
        std::string cookie; // its class's web session
    };
    // Grows from step to step and is never cleared, so a step reuses the films of the ones before.
    // Pupil p belongs to class p / 30. It is extended only while no client thread runs, as they
    // read it without a lock.
    std::vector<Pupil> pupils;
    // A class an account, up to the server's 120 new accounts a minute from one address: beyond
    // 48 classes the accounts take a second class each, and their lists show both classes' films.
    constexpr int kAccounts = 48;
    std::vector<std::pair<std::string, std::string>> accounts; // name, web session
    const std::string password = "bench kode";
    // Adds one class of 30 pupils, each with a project and a scene. Must be called with 0, 1, 2
    // and so on in turn, since the class finds its account by index: class 50 uses account 50 % 48
    // = 2.
    auto addClass = [&](int number) {
        if (number < kAccounts) {
            const std::string made = "Klasse" + std::to_string(number) + Secrets::randomHex(2);
            json reply = server.action({{"action", "create"},
                                        {"name", made},
                                        {"password", password},
                                        {"email", made + "@skole.dk"}});
            // A failed set-up throws, since a step with fewer working pupils than it claims would
            // give a false capacity.
            if (!reply.value("success", false)) throw std::runtime_error("create: " + reply.dump());
            accounts.push_back({made, server.webSession(made, password)});
        }
        const std::string name = accounts[static_cast<std::size_t>(number % kAccounts)].first;
        const std::string cookie = accounts[static_cast<std::size_t>(number % kAccounts)].second;
        for (int p = 0; p < kPupils; ++p) {
            std::map<std::string, std::string> who{{"name", name}, {"password", password}};
            auto with = [&](std::map<std::string, std::string> v) {
                v.insert(who.begin(), who.end());
                return v;
            };
            json project =
                server.action(with({{"action", "projectnew"}, {"title", "Film"}, {"format", "ipad"}}));
            if (!project.value("success", false)) throw std::runtime_error("projectnew: " + project.dump());
            const std::string id = std::to_string(project["project"].value("ID", 0LL));
            json scene = server.action(with({{"action", "scenenew"}, {"projectID", id}, {"title", "Scene"}}));
            // The query is prepared here so that the measured part sends nothing but frames and
            // list pages.
            pupils.push_back({ServerProcess::queryString(
                                  with({{"action", "imagesave"},
                                        {"format", "ipad"},
                                        {"projectID", id},
                                        {"sceneID", std::to_string(scene["scene"].value("ID", 0LL))}})),
                              cookie});
        }
    };
    int within = 0;
    for (auto _ : state) {
        // The classes double from 1 to 256, so the result is a power of two: 16 means that 16 held
        // and 32 did not, with the real limit somewhere between.
        for (int classes = 1; classes <= 256; classes *= 2) {
            // Adds only the classes still lacking. The pupils so far divided by 30 give the next
            // class number: going from 2 classes to 4, 60 pupils give number 2 and then 90 give
            // number 3.
            while (static_cast<int>(pupils.size()) < classes * kPupils)
                addClass(static_cast<int>(pupils.size()) / kPupils);
            // Every pupil's first frame at a moment of its own within the first 5 seconds.
            const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            const int count = classes * kPupils;
            std::vector<std::vector<double>> waits(kThreads);
            std::atomic<int> failed{0};
            std::vector<std::thread> threads;
            // The start lies 200 ms ahead to give these threads time to come up before the first
            // frame is due.
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    httplib::Client client("127.0.0.1", server.port());
                    client.set_keep_alive(true);
                    client.set_tcp_nodelay(true);
                    // This thread's pupils' due moments, in order.
                    std::vector<std::pair<double, int>>
                        due; // seconds after start, pupil (negative: list page)
                    // Thread t takes pupils t, t + 96, t + 192 and so on. Pupils next to each
                    // other in number are due close together, so this spreads them over different
                    // threads.
                    for (int p = t; p < count; p += kThreads) {
                        // With 60 pupils, pupil 30 gets offset 5.0 * 30 / 60 = 2.5 and sends at
                        // 2.5, 7.5 and 12.5 seconds. The offset stays below 5, so each pupil sends
                        // three frames in the 15-second step.
                        const double offset = 5.0 * p / count;
                        for (double at = offset; at < kSecondsPerStep; at += 5.0)
                            due.push_back({at, p});
                        // Stretches the offset over the 30-second page interval, so only pupils
                        // whose offset is below 2.5 fetch the list within a step: the first half.
                        // Pupil p is stored as -1 - p because pupil 0 has no negative of its own.
                        for (double at = offset * 6; at < kSecondsPerStep; at += 30.0)
                            due.push_back({at, -1 - p});
                    }
                    std::sort(due.begin(), due.end());
                    for (const auto& [at, who] : due) {
                        const auto moment =
                            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(at));
                        // Returns at once when the moment has passed, so a thread held up by a
                        // slow reply catches up without dropping requests. The delay shows in the
                        // wait: due at 2.5 s, sent at 2.6 s and answered at 2.65 s counts as 150
                        // ms.
                        std::this_thread::sleep_until(moment);
                        if (who < 0) {
                            // List pages are load only: neither their time nor their result is
                            // recorded. A slow one still holds up this thread's next frame and so
                            // shows in that frame's wait.
                            client.Get("/vidora/mine", {{"Cookie", pupils[-1 - who].cookie}});
                            continue;
                        }
                        auto reply = client.Post(("/scripts/data.php?" + pupils[who].query).c_str(), frame,
                                                 "image/jpeg");
                        // A plain text search spares the 96 threads the JSON parsing; it relies on
                        // the server writing the pair without a space.
                        if (!reply || reply->body.find("\"success\":true") == std::string::npos) ++failed;
                        waits[t].push_back(std::chrono::duration<double, std::milli>(
                                               std::chrono::steady_clock::now() - moment)
                                               .count());
                    }
                });
            for (auto& thread : threads)
                thread.join();
            std::vector<double> all;
            for (auto& part : waits)
                all.insert(all.end(), part.begin(), part.end());
            std::sort(all.begin(), all.end());
            // The same index rule as percentile(). One class sends 90 frames, and 90 * 99 / 100 =
            // 89 is the last index, so at that step the figure is simply the slowest upload.
            const double p99 = all.empty() ? 0 : all[all.size() * 99 / 100];
            // Written before the limit is tested, so the step that breaks it is reported too;
            // steps after it leave no counter.
            state.counters["p99_ms_" + std::to_string(classes)] = p99;
            if (failed > 0) state.counters["failed_" + std::to_string(classes)] = failed.load();
            // Exactly 200 ms still passes, while a single failed upload ends the search whatever
            // the times. `within` is set only after this test, so it stays 0 when even one class
            // is too much.
            if (p99 > 200 || failed > 0) break;
            within = classes;
        }
    }
    state.counters["classes"] = within;
}
// The reported real time includes creating the accounts and films and depends on how many steps
// were run, so it says little about speed; read the counters.
BENCHMARK(BM_ClassCapacity)
    ->ArgName("store")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
