// Server rendering and online export at full size: 1 080 frames of 1024 x 576 at 12 frames per
// second with a 90-second sound, against the bare ffmpeg command on the same files.
#include "FfmpegArguments.h"
#include "ProcessRunner.h"
#include "Secrets.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

using nlohmann::json;

namespace {
const int kFrames = 1080;
const int kFps = 12;

struct Material {
    std::vector<std::string> frames;
    std::string sound;
    std::string dir; // the same frames and sound as files, for the bare ffmpeg run
    ~Material() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

Material& material() {
    static Material made = [] {
        Material m;
        m.frames = TestMedia::jpegs(kFrames);
        m.sound = TestMedia::wav(90.0, 2);
        m.dir = (std::filesystem::temp_directory_path() / ("vidora-bench-" + Secrets::randomHex(4))).string();
        std::filesystem::create_directories(m.dir + "/frames");
        for (int i = 0; i < kFrames; ++i)
            std::ofstream(m.dir + "/frames/" + std::to_string(i + 1) + ".jpg", std::ios::binary)
                << m.frames[i];
        std::ofstream(m.dir + "/sound.wav", std::ios::binary) << m.sound;
        return m;
    }();
    return made;
}

// The backend of the flows: 0 the SQLite file in the data folder, 1 the PostgreSQL database
// that VIDORA_BENCH_POSTGRES names (scripts/bench.sh starts a cluster for it).
int gBackend = 0;

ServerProcess& server() {
    if (gBackend == 1) {
        static ServerProcess onPostgres({"--database", std::getenv("VIDORA_BENCH_POSTGRES")});
        return onPostgres;
    }
    static ServerProcess running;
    return running;
}

bool chooseBackend(benchmark::State& state) {
    gBackend = static_cast<int>(state.range(0));
    if (gBackend == 1 && !std::getenv("VIDORA_BENCH_POSTGRES")) {
        state.SkipWithError("VIDORA_BENCH_POSTGRES unset: no PostgreSQL to measure");
        return false;
    }
    return true;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::map<std::string, std::string> render(std::string action, const std::string& folder = {}) {
    std::map<std::string, std::string> v{{"name", "apprender"}, {"action", std::move(action)}};
    if (!folder.empty()) v["folder"] = folder;
    return v;
}

// The app's run without the final render; gives the folder.
std::string uploadRun(benchmark::State& state) {
    Material& m = material();
    json project = server().action(render("apptmp_project"));
    std::string folder = project.value("folder", "");
    if (!server().upload(render("apptmp_sound", folder), m.sound).value("success", false))
        state.SkipWithError("sound upload failed");
    for (int i = 0; i < kFrames; ++i) {
        auto params = render("apptmp_imagesave", folder);
        params["imgNum"] = std::to_string(i + 1);
        if (!server().upload(params, m.frames[i]).value("success", false)) {
            state.SkipWithError("frame upload failed");
            break;
        }
    }
    return folder;
}

bool renderRequest(const std::string& folder) {
    auto params = render("apptmp_render", folder);
    params["fps"] = std::to_string(kFps);
    return server().action(params).value("success", false);
}

double bareFfmpeg() {
    Material& m = material();
    RenderInput input{"ffmpeg", m.dir + "/frames/%d.jpg", kFrames,
                      kFps,     m.dir + "/sound.wav",     m.dir + "/bare.mp4"};
    auto start = std::chrono::steady_clock::now();
    ProcessRunner::run(FfmpegArguments::build(input), {}, m.dir + "/bare.log", 900);
    return seconds(start);
}
} // namespace

// Time from sending "apptmp_render" to its reply, and the bare ffmpeg command on the same
// frames and sound in the same iteration; "ratio" is server / bare (goal: at most 1.2).
static void BM_RenderRequestAgainstBareFfmpeg(benchmark::State& state) {
    gBackend = 0;
    std::string folder = uploadRun(state);
    double bareTotal = 0, serverTotal = 0;
    for (auto _ : state) {
        double bare = bareFfmpeg();
        auto start = std::chrono::steady_clock::now();
        if (!renderRequest(folder)) state.SkipWithError("render failed");
        double served = seconds(start);
        state.SetIterationTime(served);
        bareTotal += bare;
        serverTotal += served;
    }
    state.counters["bare_s"] = bareTotal / double(state.iterations());
    state.counters["server_s"] = serverTotal / double(state.iterations());
    state.counters["ratio"] = serverTotal / bareTotal;
}
BENCHMARK(BM_RenderRequestAgainstBareFfmpeg)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The whole render flow on loopback: folder, 90-second sound, 1 080 frame uploads, render.
static void BM_RenderFlow(benchmark::State& state) {
    if (!chooseBackend(state)) return;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string folder = uploadRun(state);
        double uploads = seconds(start);
        if (!renderRequest(folder)) state.SkipWithError("render failed");
        state.counters["uploads_s"] = uploads;
    }
}
BENCHMARK(BM_RenderFlow)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The whole online export: login, project, scene, sound, 1 080 images, timeline.
static void BM_OnlineExportFlow(benchmark::State& state) {
    if (!chooseBackend(state)) return;
    Material& m = material();
    static int run = 0;
    std::string name = "Bench" + std::to_string(++run);
    std::map<std::string, std::string> who{{"name", name}, {"password", "bench kode"}};
    auto with = [&](std::map<std::string, std::string> v) {
        v.insert(who.begin(), who.end());
        return v;
    };
    server().action(with({{"action", "create"}, {"email", "bench@skole.dk"}}));
    std::string mono = TestMedia::wav(90.0, 1);
    for (auto _ : state) {
        json login = server().action(with({{"action", "login"}}));
        long long userId = login.value("ID", 0LL);
        json project =
            server().action(with({{"action", "projectnew"}, {"title", "Bench"}, {"format", "ipad"}}));
        std::string projectId = std::to_string(project["project"].value("ID", 0LL));
        json scene =
            server().action(with({{"action", "scenenew"}, {"projectID", projectId}, {"title", "Scene 1"}}));
        std::string sceneId = std::to_string(scene["scene"].value("ID", 0LL));
        json sound = server().upload(
            with({{"action", "soundsave"}, {"catID", "4"}, {"title", "app animation rec"}}), mono);
        json timeline = {{"snd0", json::array({{{"type", "usr_sound"},
                                                {"volume", 1},
                                                {"node", json::object()},
                                                {"ID", sound["snd"].value("ID", 0LL)}}})},
                         {"snd1", json::array()},
                         {"img", json::array()}};
        for (int i = 0; i < kFrames; ++i) {
            json image = server().upload(with({{"action", "imagesave"},
                                               {"format", "ipad"},
                                               {"projectID", projectId},
                                               {"sceneID", sceneId}}),
                                         m.frames[i]);
            if (!image.value("success", false)) {
                state.SkipWithError("image upload failed");
                break;
            }
            timeline["img"].push_back(
                {{"thumb", json::object()}, {"node", json::object()}, {"ID", image["img"]["ID"]}});
        }
        json saved = server().action(with({{"action", "projectsave"},
                                           {"ID", projectId},
                                           {"userID", std::to_string(userId)},
                                           {"title", "Bench"},
                                           {"mixer", "[]"},
                                           {"timeline", timeline.dump()},
                                           {"format", "ipad"},
                                           {"public", "0"},
                                           {"groups", ""}}));
        if (!saved.value("success", false)) state.SkipWithError("projectsave failed");
    }
}
BENCHMARK(BM_OnlineExportFlow)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// One argon2id hash: what a login costs when it is not remembered.
static void BM_PasswordHash(benchmark::State& state) {
    Secrets secrets;
    for (auto _ : state)
        benchmark::DoNotOptimize(secrets.hashPassword("bench kode"));
}
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
