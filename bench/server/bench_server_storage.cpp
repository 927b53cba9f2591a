// The storage's hot statements called directly, without HTTP, on each backend: `backend:0` a
// SQLite file in a fresh folder, `backend:1` the PostgreSQL database VIDORA_BENCH_POSTGRES names
// (scripts/bench.sh starts one). Each figure is one call's time on one thread.
#include "StorageFactory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {
constexpr std::int64_t kNow = 1'700'000'000;

// A fresh database of the backend with one account; gives nothing (and says why) without one.
struct Rig {
    std::string dir;
    std::unique_ptr<Storage> storage;
    std::int64_t userId = 0;

    explicit Rig(benchmark::State& state) {
        if (state.range(0) == 1) {
            const char* url = std::getenv("VIDORA_BENCH_POSTGRES");
            if (!url) {
                state.SkipWithError("VIDORA_BENCH_POSTGRES unset: no PostgreSQL to measure");
                return;
            }
            storage = StorageFactory::open(url, 2);
        } else {
            dir = (std::filesystem::temp_directory_path() /
                   ("vidora-bench-storage-" + std::to_string(getpid())))
                      .string();
            std::filesystem::create_directories(dir);
            storage = StorageFactory::open("sqlite:" + dir + "/vidora.sqlite", 1);
        }
        // A name of its own each run, so that a database kept from an earlier run serves again.
        const std::string name = "bench" + std::to_string(std::random_device{}());
        userId = storage->createUser(name, "", "hash", kNow).value_or(0);
    }
    ~Rig() {
        storage.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// The look-up every page of the web version makes.
void BM_FindSession(benchmark::State& state) {
    Rig rig(state);
    if (!rig.storage) return;
    const std::string digest = "session" + std::to_string(rig.userId);
    rig.storage->createSession(digest, SessionRecord{rig.userId, "csrf", kNow + 3600}, kNow, 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.storage->findSession(digest, kNow));
}

// The list of films of an account with 100, each with its summary kept.
void BM_ProjectList100Films(benchmark::State& state) {
    Rig rig(state);
    if (!rig.storage) return;
    for (int i = 0; i < 100; ++i) {
        const std::int64_t id =
            rig.storage->createProject(rig.userId, "Film " + std::to_string(i), "{}", kNow + i);
        rig.storage->keepSummary(id, "", ProjectSummary{1, 24, 2.0});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.storage->projectListOf(rig.userId));
}

// A frame's record as an upload makes it.
void BM_CreateImage(benchmark::State& state) {
    Rig rig(state);
    if (!rig.storage) return;
    const std::int64_t project = rig.storage->createProject(rig.userId, "Film", "{}", kNow);
    const std::int64_t scene = rig.storage->createScene(project, "Scene");
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.storage->createImage(rig.userId, project, scene, "jpg", "frame.jpg"));
}

// A failed login counted in its transaction.
void BM_CountLoginFailure(benchmark::State& state) {
    Rig rig(state);
    if (!rig.storage) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.storage->updateLoginFailures(rig.userId, [](LoginFailures& failures) {
            ++failures.failures;
            return true;
        }));
}

// An edit of a 90-second film (1 080 entries) saved under the check that nobody saved meanwhile:
// `undo:0` the save alone, `undo:1` with the film as it was kept as its undo step (the newest 30
// kept), as every edit of the web version and the browser studio is saved.
void BM_SaveEdit(benchmark::State& state) {
    Rig rig(state);
    if (!rig.storage) return;
    const std::int64_t project = rig.storage->createProject(rig.userId, "Film", "ipad", kNow);
    std::string timeline = "{\"img\":[";
    for (int i = 0; i < 1080; ++i) {
        if (i > 0) timeline += ",";
        timeline += "{\"thumb\":{},\"node\":{},\"ID\":";
        timeline += std::to_string(100000 + i);
        timeline += "}";
    }
    timeline += "]}";
    ProjectRecord before = *rig.storage->findProject(project);
    before.timeline = timeline;
    rig.storage->saveProject(before, kNow);
    before = *rig.storage->findProject(project);
    const bool keepUndo = state.range(1) == 1;
    std::int64_t n = 0;
    for (auto _ : state) {
        ProjectRecord after = before;
        after.title = "Film ";
        after.title += std::to_string(++n);
        const bool saved = keepUndo ? rig.storage->saveProjectKeepingUndo(after, before, kNow, 30)
                                    : rig.storage->saveProjectIfUnchanged(after, before, kNow);
        if (!saved) state.SkipWithError("the save was refused");
        before = after;
    }
}
} // namespace

BENCHMARK(BM_FindSession)->ArgName("backend")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProjectList100Films)->ArgName("backend")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateImage)->ArgName("backend")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountLoginFailure)->ArgName("backend")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SaveEdit)
    ->ArgNames({"backend", "undo"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
