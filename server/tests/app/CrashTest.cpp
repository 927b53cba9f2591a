// The server killed with SIGKILL in the middle of account creation, uploads and a render, then
// started again on the same data folder: whatever it acknowledged is there, the SQLite file is
// sound, and no half-made film is served.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <sqlite3.h>
#include <thread>

using nlohmann::json;

class Crash : public BackendTest {};
VIDORA_ON_EACH_BACKEND(Crash);

namespace {
const int kKills = 5;
const int kRenderFrames = 48;

struct Acknowledged {
    std::mutex mutex;
    std::vector<std::pair<long long, std::string>> accounts;       // id, name
    std::vector<std::pair<long long, std::size_t>> images;         // id, bytes
    std::vector<long long> sounds;                                 // id
    std::vector<std::tuple<std::string, int, std::size_t>> frames; // folder, number, bytes
    std::vector<std::pair<std::string, bool>> renders;             // folder, reply received
    template <typename List, typename Item> void add(List& list, Item item) {
        std::lock_guard lock(mutex);
        list.push_back(std::move(item));
    }
};

// One client per driver thread; an empty reply means the server is gone.
std::optional<json> post(httplib::Client& client, const std::map<std::string, std::string>& variables) {
    auto result = client.Post("/scripts/data.php", httplib::Params(variables.begin(), variables.end()));
    if (!result) return std::nullopt;
    return json::parse(result->body, nullptr, false);
}

std::optional<json> upload(httplib::Client& client, const std::map<std::string, std::string>& parameters,
                           const std::string& body) {
    auto result = client.Post(("/scripts/data.php" + ServerProcess::queryString(parameters)).c_str(), body,
                              "application/octet-stream");
    if (!result) return std::nullopt;
    return json::parse(result->body, nullptr, false);
}

bool ok(const std::optional<json>& reply) {
    return reply && reply->is_object() && reply->value("success", false);
}

void createAccounts(int port, const std::string& prefix, Acknowledged& done) {
    httplib::Client client("127.0.0.1", port);
    for (int i = 0;; ++i) {
        std::string name = prefix + "x" + std::to_string(i);
        auto reply =
            post(client,
                 {{"action", "create"}, {"name", name}, {"password", "kode"}, {"email", name + "@skole.dk"}});
        if (!reply) return;
        if (ok(reply)) done.add(done.accounts, std::pair{(*reply)["ID"].get<long long>(), name});
    }
}

struct Exporter {
    std::string name = "Eksport";
    long long project = 0, scene = 0;
};

void exportUploads(int port, const Exporter& who, Acknowledged& done) {
    httplib::Client client("127.0.0.1", port);
    const auto jpegs = TestMedia::jpegs(8);
    const std::string wav = TestMedia::wav(0.3);
    for (int i = 0;; ++i) {
        std::map<std::string, std::string> call = {{"name", who.name}, {"password", "kode"}};
        bool sound = i % 5 == 4;
        if (sound) {
            call.insert({{"action", "soundsave"}, {"catID", "4"}});
        } else {
            call.insert({{"action", "imagesave"},
                         {"format", "ipad"},
                         {"projectID", std::to_string(who.project)},
                         {"sceneID", std::to_string(who.scene)}});
        }
        const std::string& body = sound ? wav : jpegs[i % jpegs.size()];
        auto reply = upload(client, call, body);
        if (!reply) return;
        if (ok(reply) && sound) done.add(done.sounds, (*reply)["snd"]["ID"].get<long long>());
        if (ok(reply) && !sound)
            done.add(done.images, std::pair{(*reply)["img"]["ID"].get<long long>(), body.size()});
    }
}

void renderFilms(int port, Acknowledged& done) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));
    const auto jpegs = TestMedia::jpegs(kRenderFrames);
    for (;;) {
        auto project = post(client, {{"name", "apprender"}, {"action", "apptmp_project"}});
        if (!ok(project)) return;
        std::string folder = (*project)["folder"];
        if (!upload(client, {{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}},
                    TestMedia::wav(2.0)))
            return;
        for (int n = 1; n <= kRenderFrames; ++n) {
            auto frame = upload(client,
                                {{"name", "apprender"},
                                 {"action", "apptmp_imagesave"},
                                 {"folder", folder},
                                 {"imgNum", std::to_string(n)}},
                                jpegs[n - 1]);
            if (!frame) return;
            if (ok(frame)) done.add(done.frames, std::tuple{folder, n, jpegs[n - 1].size()});
        }
        done.add(done.renders, std::pair{folder, false});
        auto film = post(
            client, {{"name", "apprender"}, {"action", "apptmp_render"}, {"folder", folder}, {"fps", "12"}});
        if (!film) return;
        std::lock_guard lock(done.mutex);
        done.renders.back().second = ok(film);
    }
}

std::size_t filmsAcknowledged(Acknowledged& done) {
    std::lock_guard lock(done.mutex);
    return static_cast<std::size_t>(std::count_if(done.renders.begin(), done.renders.end(),
                                                  [](const auto& render) { return render.second; }));
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        result.clear();
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            result += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

long long fileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// The frames of the film the server serves for this folder; -1 when it serves none.
int servedFilmFrames(ServerProcess& server, const std::string& folder) {
    auto result = server.client().Get(("/render/" + folder + "/film.mp4").c_str());
    if (!result || result->status != 200) return -1;
    std::string copy = server.workDir() + "/served-" + folder + ".mp4";
    std::ofstream(copy, std::ios::binary) << result->body;
    try {
        json probe = TestMedia::probe(copy);
        for (const auto& stream : probe["streams"])
            if (stream["codec_type"] == "video")
                return std::stoi(stream["nb_read_frames"].get<std::string>());
    } catch (const std::exception&) {
    }
    return 0; // served, but no whole film
}
} // namespace

TEST_P(Crash, KilledMidWorkTheServerKeepsWhatItAcknowledged) {
    ServerProcess server(databaseArgs({"--encoder-idle", "0", "--render-workers", "1"}));
    Exporter exporter;
    ASSERT_TRUE(server
                    .action({{"action", "create"},
                             {"name", exporter.name},
                             {"password", "kode"},
                             {"email", "eksport@skole.dk"}})["success"]
                    .get<bool>());
    exporter.project = server.action({{"action", "projectnew"},
                                      {"name", exporter.name},
                                      {"password", "kode"},
                                      {"title", "Film"},
                                      {"format", "ipad"}})["project"]["ID"];
    exporter.scene = server.action({{"action", "scenenew"},
                                    {"name", exporter.name},
                                    {"password", "kode"},
                                    {"projectID", std::to_string(exporter.project)},
                                    {"title", "S"}})["scene"]["ID"];
    Acknowledged done;
    std::mt19937 random(20261223);
    int integrityOk = 0, filmsServed = 0, halfServed = 0;
    std::set<std::string> killedMidRender;
    for (int kill = 0; kill < kKills; ++kill) {
        int port = server.port();
        std::vector<std::thread> drivers;
        for (int t = 0; t < 2; ++t)
            drivers.emplace_back(createAccounts, port,
                                 "Barn" + std::to_string(kill) + "k" + std::to_string(t), std::ref(done));
        drivers.emplace_back(exportUploads, port, std::cref(exporter), std::ref(done));
        drivers.emplace_back(renderFilms, port, std::ref(done));
        if (kill % 2 == 1) { // while ffmpeg renders
            for (int i = 0; i < 2000 && server.childProcesses() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution(100, 300)(random)));
        } else { // once a film is made, amid the uploads of the next
            std::size_t films = filmsAcknowledged(done);
            for (int i = 0; i < 2000 && filmsAcknowledged(done) == films; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution(0, 300)(random)));
        }
        server.crash();
        for (auto& driver : drivers)
            driver.join();
        if (!onPostgres()) {
            std::string check = integrity(server.dataDir() + "/vidora.sqlite");
            EXPECT_EQ(check, "ok") << "after kill " << kill;
            integrityOk += check == "ok";
        }
        for (const auto& [folder, replied] : done.renders)
            if (!replied && fileSize(server.dataDir() + "/render/" + folder + "/film.mp4.part") >= 0)
                killedMidRender.insert(folder);
        server.restart();

        auto storage = openStorage(server);
        for (const auto& [id, name] : done.accounts) {
            auto user = storage->findUserById(id);
            EXPECT_TRUE(user && user->name == name) << "account " << name << " after kill " << kill;
        }
        for (const auto& [id, bytes] : done.images) {
            auto image = storage->findImage(id);
            ASSERT_TRUE(image) << "image " << id << " after kill " << kill;
            EXPECT_EQ(fileSize(server.dataDir() + "/media/images/" + image->file),
                      static_cast<long long>(bytes));
        }
        for (long long id : done.sounds) {
            auto sound = storage->findSound(id);
            ASSERT_TRUE(sound) << "sound " << id << " after kill " << kill;
            EXPECT_GT(fileSize(server.dataDir() + "/media/sounds/" + sound->file), 44);
        }
        for (const auto& [folder, number, bytes] : done.frames)
            EXPECT_EQ(fileSize(server.dataDir() + "/render/" + folder + "/frames/" + std::to_string(number) +
                               ".jpg"),
                      static_cast<long long>(bytes));
    }
    for (const auto& [folder, replied] : done.renders) {
        int frames = servedFilmFrames(server, folder);
        if (replied) {
            EXPECT_EQ(frames, kRenderFrames) << "an acknowledged film " << folder;
        } else {
            EXPECT_TRUE(frames == -1 || frames == kRenderFrames) << "a half-made film is served: " << folder;
        }
        filmsServed += frames == kRenderFrames;
        halfServed += frames != -1 && frames != kRenderFrames;
    }
    // Still a working server: a login checks a stored hash.
    ASSERT_FALSE(done.accounts.empty());
    EXPECT_TRUE(
        server
            .action(
                {{"action", "login"}, {"name", done.accounts.back().second}, {"password", "kode"}})["success"]
            .get<bool>());
    std::cout << "[ figures  ] " << GetParam() << ": " << kKills << " kills, " << done.accounts.size()
              << " acknowledged accounts, " << done.images.size() + done.sounds.size() << " export uploads, "
              << done.frames.size() << " render frames checked, 0 lost; " << done.renders.size()
              << " renders (" << killedMidRender.size() << " killed mid-way), " << filmsServed
              << " films served whole, " << halfServed << " half-made served; "
              << "integrity_check ok " << integrityOk << "/" << (onPostgres() ? 0 : kKills) << "\n";
    if (HasFailure()) std::cout << server.operatorLog();
}
