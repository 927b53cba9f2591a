// A teacher's class page with 30 pupils and 300 films (time to answer, bytes of the page and of
// its pictures),
// and making 40 pupils at once (time to the printable sheet, every password hashed), against the
// real server on loopback. The 40 pupils are timed with no passwords made ahead (stock:0, each
// hashed at the request) and with the default stock of 40 made ahead on idle hashing slots
// (stock:40; the wait for it to be made again is not timed, as a teacher types names meanwhile).
#include "ServerProcess.h"
#include "TestMedia.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

using nlohmann::json;

namespace {
// 30 pupils with 10 films each make the 300 films of the class page.
const int kPupils = 30;
const int kFilmsEach = 10;

// Returns the value up to the first semicolon: for vidora_login=abc; Path=/ the name has 12
// characters and the semicolon is at 16, so 16 - 12 - 1 = 3 characters are taken. Without a
// semicolon the length is huge and substr stops at the end of the text. A missing cookie gives an
// empty string, but the request itself must have been answered, as the result is dereferenced.
std::string cookieFrom(const httplib::Result& result, const std::string& name) {
    for (const auto& [key, value] : result->headers)
        if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
            return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    return {};
}

// Takes the first token on the page, and only where name comes directly before value and the token
// is lower-case hex. Anything else gives an empty string.
std::string csrfIn(const std::string& page) {
    std::smatch found;
    return std::regex_search(page, found, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")) ? found[1].str()
                                                                                             : "";
}

// The client is declared after the server, so it is destroyed first, before the server it talks
// to.
struct Teacher {
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<httplib::Client> client;
    httplib::Headers cookie;
    std::string csrf;

    // The fields are taken by value so that the token can be added without touching the caller's.
    // The cookie and the token must both be set already, which makeTeacher does before its first
    // post.
    httplib::Result post(const std::string& path, httplib::Params fields) {
        fields.emplace("csrf", csrf);
        return client->Post(path, cookie, fields);
    }
    // The path of the new class is read from the redirect's Location header, so the client must
    // not follow the redirect. Without that header the result is empty.
    std::string newClass(const std::string& name) {
        return post("/vidora/klasser", {{"name", name}})->get_header_value("Location");
    }
};

// Brings a fresh server to a logged-in teacher in a fixed order: create the account, log in by the
// form, take the session's token, ask for teacher rights and confirm them by the link.
Teacher makeTeacher(std::vector<std::string> serverArgs) {
    Teacher t;
    t.server = std::make_unique<ServerProcess>(std::move(serverArgs));
    t.client = std::make_unique<httplib::Client>("127.0.0.1", t.server->port());
    t.server->action(
        {{"action", "create"}, {"name", "Anne"}, {"password", "annes kode"}, {"email", "anne@skole.dk"}});
    // The form is fetched first because its cookie and its token are sent back together with the
    // login.
    auto form = t.client->Get("/vidora/login");
    auto done = t.client->Post(
        "/vidora/login", {{"Cookie", "vidora_login=" + cookieFrom(form, "vidora_login")}},
        httplib::Params{{"name", "Anne"}, {"password", "annes kode"}, {"csrf", csrfIn(form->body)}});
    t.cookie = {{"Cookie", "vidora_session=" + cookieFrom(done, "vidora_session")}};
    // From here on the session's own token replaces the one of the login form; post() adds it to
    // each form it sends.
    t.csrf = csrfIn(t.client->Get("/vidora/mine", t.cookie)->body);
    t.post("/vidora/klasser/laerer", {{"email", "anne@skole.dk"}});
    // The mailed link (in the log: no mail program is set) makes the account a teacher's.
    std::smatch link;
    // The log is read once, straight after the request, so the link has to be in it by then. If it
    // is not found, the confirmation is skipped.
    const std::string log = t.server->operatorLog();
    if (std::regex_search(log, link, std::regex("/vidora/klasser/bekraeft\\?kode=([0-9a-f]{64})"))) {
        const std::string code = link[1];
        // Opening the link only shows a form. The post after it confirms, with the cookie and
        // token of that page rather than those of the session.
        auto page = t.client->Get("/vidora/klasser/bekraeft?kode=" + code);
        t.client->Post("/vidora/klasser/bekraeft",
                       {{"Cookie", "vidora_login=" + cookieFrom(page, "vidora_login")}},
                       httplib::Params{{"kode", code}, {"csrf", csrfIn(page->body)}});
    }
    return t;
}

Teacher& teacher() {
    // Made at the first call and shared from then on, so the server keeps running between calls
    // and the class is still there.
    static Teacher made = makeTeacher({});
    return made;
}

// How often the server has said that its stock of passwords made ahead is full.
std::size_t stocksMade(const ServerProcess& server) {
    const std::string log = server.operatorLog();
    std::size_t count = 0;
    // Each search starts one character after the last hit, so the same line is not counted twice.
    for (std::size_t at = log.find("passwords made ahead"); at != std::string::npos;
         at = log.find("passwords made ahead", at + 1))
        ++count;
    return count;
}

// A class of 30 pupils with 10 exported films of 24 frames each.
const std::string& fullClass() {
    // Built once and kept, because the benchmark library may call a benchmark function several
    // times while it settles the number of iterations, and the 300 films are costly to make.
    static const std::string path = [] {
        Teacher& t = teacher();
        std::string classPath = t.newClass("3.B 2027");
        std::string names;
        for (int i = 0; i < kPupils; ++i)
            names += "Elev\n";
        // The answer is the printable sheet, from which the pupils' names and passwords are read
        // for the logins below.
        std::string sheet = t.post(classPath + "/elever", {{"names", names}})->body;
        // The password as typed: the card's words without their markup.
        std::regex card("card-name\">([^<]*)</p>[\\s\\S]*?card-password\">([\\s\\S]*?)</p>");
        const std::regex tag("<[^>]*>");
        // One JPEG serves all the films; each film uploads it as its own image.
        const std::string jpeg = TestMedia::jpegs(1)[0];
        // One pass per card. The login name is taken from the card, since the names typed above
        // are all the same.
        for (std::sregex_iterator it(sheet.begin(), sheet.end(), card), end; it != end; ++it) {
            std::map<std::string, std::string> auth{
                {"name", (*it)[1]}, {"password", std::regex_replace((*it)[2].str(), tag, "")}};
            // Adds the pupil's name and password to each request. insert() leaves keys that are
            // already there alone, so a request's own fields win.
            auto as = [&](std::map<std::string, std::string> variables) {
                variables.insert(auth.begin(), auth.end());
                return t.server->action(variables);
            };
            long long user = as({{"action", "login"}})["ID"];
            for (int film = 0; film < kFilmsEach; ++film) {
                long long project = as({{"action", "projectnew"},
                                        {"title", "Film " + std::to_string(film)},
                                        {"format", "ipad"}})["project"]["ID"];
                long long scene = as({{"action", "scenenew"},
                                      {"projectID", std::to_string(project)},
                                      {"title", "Scene 1"}})["scene"]["ID"];
                auto upload = auth;
                upload.insert({{"action", "imagesave"},
                               {"format", "ipad"},
                               {"projectID", std::to_string(project)},
                               {"sceneID", std::to_string(scene)}});
                // One upload per film, whose ID is then used for all 24 frames: 300 uploads
                // instead of 7200.
                long long image = t.server->upload(upload, jpeg)["img"]["ID"];
                json timeline = {{"snd0", json::array()}, {"snd1", json::array()}, {"img", json::array()}};
                for (int i = 0; i < 24; ++i)
                    timeline["img"].push_back(
                        {{"thumb", json::object()}, {"node", json::object()}, {"ID", image}});
                // The timeline is sent as JSON text inside a form field, hence the dump().
                as({{"action", "projectsave"},
                    {"ID", std::to_string(project)},
                    {"userID", std::to_string(user)},
                    {"title", "Film " + std::to_string(film)},
                    {"mixer", "[]"},
                    {"timeline", timeline.dump()},
                    {"format", "ipad"},
                    {"public", "0"},
                    {"groups", ""}});
            }
        }
        return classPath;
    }();
    return path;
}
} // namespace

static void BM_ClassPage30Pupils300Films(benchmark::State& state) {
    // Builds the class before the timing loop starts, so its making is not part of the result.
    const std::string& path = fullClass();
    Teacher& t = teacher();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto page = t.client->Get(path, t.cookie);
        if (!page || page->status != 200) state.SkipWithError("class page failed");
        // Overwritten in each round, so the counter holds the size of the last page, or 0 if that
        // request got no answer.
        bytes = page ? page->body.size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // What the browser fetches besides: the pictures of the list, once each.
    auto page = t.client->Get(path, t.cookie);
    // Summed after the loop, so fetching the pictures does not count in the page's time. Only
    // pictures answered with status 200 are added.
    std::size_t pictures = 0;
    std::regex img("<img src=\"([^\"]+)\"");
    for (std::sregex_iterator it(page->body.begin(), page->body.end(), img), end; it != end; ++it)
        if (auto picture = t.client->Get((*it)[1].str(), t.cookie); picture && picture->status == 200)
            pictures += picture->body.size();
    state.counters["picture_bytes"] = static_cast<double>(pictures);
}
// Real time is used because the server does the work while this thread mostly waits, which its CPU
// time would not show.
BENCHMARK(BM_ClassPage30Pupils300Films)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FortyPupilsToTheSheet(benchmark::State& state) {
    const long long stock = state.range(0);
    // The stock is an argument of the server's start, so each stock size needs a server of its own
    // instead of the shared one.
    Teacher t = makeTeacher({"--pupil-password-stock", std::to_string(stock)});
    std::string names;
    for (int i = 0; i < 40; ++i)
        names += "Elev\n";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new class in each round, so every sheet is for 40 pupils added to an empty class.
        std::string classPath = t.newClass("Klasse " + std::to_string(++round));
        // The server reports each time its stock is full, so round 1 waits for the first report
        // and round 2 for the second, which follows the refill after the first 40 pupils. The wait
        // ends after 3000 * 10 ms = 30 s at the latest, and with stock 0 it is skipped.
        for (int wait = 0;
             stock > 0 && stocksMade(*t.server) < static_cast<std::size_t>(round) && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.ResumeTiming();
        auto sheet = t.post(classPath + "/elever", {{"names", names}});
        // Status 200 alone is not enough, as another page could carry it too; the text login-card
        // shows that the sheet really came.
        if (!sheet || sheet->status != 200 || sheet->body.find("login-card") == std::string::npos)
            state.SkipWithError("no sheet");
    }
}
BENCHMARK(BM_FortyPupilsToTheSheet)
    ->ArgName("stock")
    ->Arg(0)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK_MAIN();
