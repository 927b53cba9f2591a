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
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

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

// Today's server rendering only: the film is made at the render request.
ServerProcess& fullServer() {
    static ServerProcess running({"--encoder-idle", "0"});
    return running;
}

// CPU seconds of the server and of the programs it ran and waited for.
double cpuSeconds(const ServerProcess& process) {
    std::ifstream in("/proc/" + std::to_string(process.pid()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 17 && rest >> field; ++i)
        if (i >= 14) ticks += std::stod(field); // utime, stime, cutime, cstime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The largest number that `pattern` (one group) finds in the server's log for one folder.
double loggedMost(const ServerProcess& process, const std::string& folder, const std::string& pattern) {
    std::string log = process.operatorLog();
    std::regex found("render " + folder + ": [^\n]*" + pattern);
    double most = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), found); it != std::sregex_iterator(); ++it)
        most = std::max(most, std::stod((*it)[1]));
    return most;
}

// The largest "<what> peak N MB" in the server's log for one folder.
double loggedPeak(const ServerProcess& process, const std::string& folder, const std::string& what) {
    return loggedMost(process, folder, what + " peak ([0-9]+) MB");
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::map<std::string, std::string> render(std::string action, const std::string& folder = {}) {
    std::map<std::string, std::string> v{{"name", "apprender"}, {"action", std::move(action)}};
    if (!folder.empty()) v["folder"] = folder;
    return v;
}

// The app's run without the final render; gives the folder. The app sends a frame once the one
// before is stored; `paceMs` more models the link: frame n leaves no earlier than n * paceMs.
std::string uploadRun(benchmark::State& state, ServerProcess& to = server(), int paceMs = 0) {
    Material& m = material();
    json project = to.action(render("apptmp_project"));
    std::string folder = project.value("folder", "");
    if (!to.upload(render("apptmp_sound", folder), m.sound).value("success", false))
        state.SkipWithError("sound upload failed");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        if (paceMs > 0) std::this_thread::sleep_until(start + std::chrono::milliseconds(paceMs * i));
        auto params = render("apptmp_imagesave", folder);
        params["imgNum"] = std::to_string(i + 1);
        if (!to.upload(params, m.frames[i]).value("success", false)) {
            state.SkipWithError("frame upload failed");
            break;
        }
    }
    return folder;
}

bool renderRequest(const std::string& folder, ServerProcess& to = server()) {
    auto params = render("apptmp_render", folder);
    params["fps"] = std::to_string(kFps);
    return to.action(params).value("success", false);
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
    std::string folder = uploadRun(state, fullServer());
    double bareTotal = 0, serverTotal = 0;
    for (auto _ : state) {
        double bare = bareFfmpeg();
        auto start = std::chrono::steady_clock::now();
        if (!renderRequest(folder, fullServer())) state.SkipWithError("render failed");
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

// The film encoded while it uploads against today's render at the request, in the same run, the
// frames sent at the app's pace over a link that takes `paceMs` per frame (0: loopback, back to
// back). "ratio" = render request to reply, ahead / today (goal: at most 0.2); flow_* the whole
// run from the folder to the reply; cpu_* the CPU seconds of the server and its ffmpeg runs in
// the whole run; *_peak_mb the largest resident size of the folder's ffmpeg processes,
// encoders_at_once the most segment encoders the folder ran together; of the time after the
// request, last_frames_ms went to the segments still encoding, put_together_ms to the film's
// stream copy from them.
static void BM_RenderAheadAgainstFullRender(benchmark::State& state) {
    gBackend = 0;
    int pace = static_cast<int>(state.range(0));
    double ahead = 0, full = 0, flowAhead = 0, flowFull = 0, cpuAhead = 0, cpuFull = 0;
    double encoderPeak = 0, soundPeak = 0, fullPeak = 0, atOnce = 0, lastFrames = 0, putTogether = 0;
    for (auto _ : state) {
        double before = ahead;
        for (ServerProcess* to : {&server(), &fullServer()}) {
            double cpu = cpuSeconds(*to);
            auto start = std::chrono::steady_clock::now();
            std::string folder = uploadRun(state, *to, pace);
            auto request = std::chrono::steady_clock::now();
            if (!renderRequest(folder, *to)) state.SkipWithError("render failed");
            bool isAhead = to == &server();
            (isAhead ? ahead : full) += seconds(request);
            (isAhead ? flowAhead : flowFull) += seconds(start);
            (isAhead ? cpuAhead : cpuFull) += cpuSeconds(*to) - cpu;
            if (isAhead && to->operatorLog().find(folder + ": 1080 frames at 12 fps from the pieces") ==
                               std::string::npos)
                state.SkipWithError("the film was not made from the pieces");
            if (isAhead) {
                encoderPeak = std::max(encoderPeak, loggedPeak(*to, folder, "frame encoder"));
                atOnce = std::max(atOnce, loggedMost(*to, folder, "([0-9]+) at once"));
                soundPeak = std::max(soundPeak, loggedPeak(*to, folder, "sound encoder"));
                lastFrames += loggedMost(*to, folder, "the last frames took ([0-9]+) ms");
                putTogether += loggedMost(*to, folder, "putting them together ([0-9]+) ms");
            } else {
                fullPeak = std::max(fullPeak, loggedPeak(*to, folder, "ffmpeg"));
            }
        }
        state.SetIterationTime(ahead - before);
    }
    double n = double(state.iterations());
    state.counters["request_ahead_s"] = ahead / n;
    state.counters["request_full_s"] = full / n;
    state.counters["ratio"] = ahead / full;
    state.counters["flow_ahead_s"] = flowAhead / n;
    state.counters["flow_full_s"] = flowFull / n;
    state.counters["cpu_ahead_s"] = cpuAhead / n;
    state.counters["cpu_full_s"] = cpuFull / n;
    state.counters["encoder_peak_mb"] = encoderPeak;
    state.counters["encoders_at_once"] = atOnce;
    state.counters["sound_peak_mb"] = soundPeak;
    state.counters["full_peak_mb"] = fullPeak;
    state.counters["last_frames_ms"] = lastFrames / n;
    state.counters["put_together_ms"] = putTogether / n;
}
BENCHMARK(BM_RenderAheadAgainstFullRender)
    ->ArgName("pace_ms")
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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
