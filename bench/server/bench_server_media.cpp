// The media store under an online export: 1 080 frames of 1024 x 576 uploaded with "imagesave"
// by four clients at once, the SQLite file with the folder store (the default), PostgreSQL with
// the folder store and PostgreSQL with the media in the database; through one server process, or
// two processes (a data folder each) sharing the database and the store.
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
#include <thread>

using nlohmann::json;

namespace {
const int kFrames = 1080;
const int kClients = 4;

const char* storeName(int store) {
    return store == 0 ? "sqlite+folder" : store == 1 ? "postgres+folder" : "postgres+database";
}

struct Deployment {
    std::string shared;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    ~Deployment() {
        processes.clear();
        std::error_code ec;
        if (!shared.empty()) std::filesystem::remove_all(shared, ec);
    }
};

std::unique_ptr<Deployment> deploy(int store, int count) {
    auto made = std::make_unique<Deployment>();
    made->shared =
        (std::filesystem::temp_directory_path() / ("vidora-bench-media-" + Secrets::randomHex(4))).string();
    std::filesystem::create_directories(made->shared);
    std::vector<std::string> args;
    // SQLite serves several processes of one machine only: its file beside the shared store.
    args = {"--database", store > 0 ? std::string(std::getenv("VIDORA_BENCH_POSTGRES"))
                                    : "sqlite:" + made->shared + "/vidora.sqlite"};
    if (store == 2)
        args.insert(args.end(), {"--media-store", "database"});
    else
        args.insert(args.end(), {"--media-folder", made->shared});
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> own = args;
        if (i > 0) own.insert(own.end(), {"--clock-offset-file", made->processes[0]->clockFile()});
        made->processes.push_back(std::make_unique<ServerProcess>(own));
    }
    return made;
}
} // namespace

static void BM_Upload1080Frames(benchmark::State& state) {
    const int store = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    if (store > 0 && !std::getenv("VIDORA_BENCH_POSTGRES")) {
        state.SkipWithError("VIDORA_BENCH_POSTGRES unset: no PostgreSQL to measure");
        return;
    }
    state.SetLabel(std::string(storeName(store)) + ", " + std::to_string(count) + " process(es)");
    static const std::vector<std::string> frames = TestMedia::jpegs(kFrames);
    auto deployment = deploy(store, count);
    static int run = 0;
    const std::string name = "Bench" + std::to_string(++run) + Secrets::randomHex(3);
    std::map<std::string, std::string> who{{"name", name}, {"password", "bench kode"}};
    ServerProcess& first = *deployment->processes[0];
    first.action({{"action", "create"}, {"name", name}, {"password", "bench kode"}, {"email", "b@skole.dk"}});
    std::vector<double> latencies;
    double seconds = 0;
    for (auto _ : state) {
        auto with = [&](std::map<std::string, std::string> v) {
            v.insert(who.begin(), who.end());
            return v;
        };
        json project = first.action(with({{"action", "projectnew"}, {"title", "Bench"}, {"format", "ipad"}}));
        const std::string projectId = std::to_string(project["project"].value("ID", 0LL));
        json scene =
            first.action(with({{"action", "scenenew"}, {"projectID", projectId}, {"title", "Scene"}}));
        const std::string query =
            ServerProcess::queryString(with({{"action", "imagesave"},
                                             {"format", "ipad"},
                                             {"projectID", projectId},
                                             {"sceneID", std::to_string(scene["scene"].value("ID", 0LL))}}));
        std::atomic<int> next{0}, failed{0};
        std::vector<std::vector<double>> each(kClients);
        auto started = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                ServerProcess& to = *deployment->processes[c % count];
                httplib::Client client("127.0.0.1", to.port());
                client.set_keep_alive(true);
                for (int i; (i = next++) < kFrames;) {
                    auto sent = std::chrono::steady_clock::now();
                    auto reply = client.Post(("/scripts/data.php?" + query).c_str(), frames[i], "image/jpeg");
                    each[c].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                            .count());
                    if (!reply || reply->status != 200 ||
                        reply->body.find("\"success\":true") == std::string::npos)
                        ++failed;
                }
            });
        for (auto& client : clients)
            client.join();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(took);
        seconds += took;
        if (failed > 0) state.SkipWithError("an upload failed");
        for (auto& part : each)
            latencies.insert(latencies.end(), part.begin(), part.end());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    }
    if (seconds > 0)
        state.counters["frames_per_s"] = kFrames * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_Upload1080Frames)
    ->ArgNames({"store", "processes"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
