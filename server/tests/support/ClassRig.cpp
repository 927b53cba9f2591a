/*
 * Drives a running server over HTTP both as the app and as a web browser, so that tests can set up
 * accounts, films, teachers and classes. The app side sends name and password with its actions and
 * keeps no session. A Browser must log in first, since logIn fills the session cookie and the CSRF
 * token that its later requests carry. Becoming a teacher ties the two together: the browser posts
 * a form, and the mailed link is then picked out of the operator's log.
 */
#include "ClassRig.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;
using namespace std::chrono_literals;

namespace ClassRig {
namespace {
// The result must hold a reply. For "vidora_session=abc; Path=/" the name has 14 characters and
// the semicolon is at 18, so 18 - 14 - 1 = 3 characters are taken. Without a semicolon find gives
// npos, and substr stops at the end of the value.
std::string cookieFrom(const httplib::Result& result, const std::string& name) {
    for (const auto& [key, value] : result->headers)
        if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
            return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    return {};
}

// Matches only when value follows name directly and the token is lowercase hex; otherwise the
// result is empty, which logIn takes as a failed login when it reads the list page.
std::string csrfIn(const std::string& page) {
    std::smatch found;
    return std::regex_search(page, found, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")) ? found[1].str()
                                                                                             : std::string();
}

std::string unescape(std::string text) {
    // The ampersand comes last, so that "&amp;lt;" becomes the text "&lt;" and is not turned into
    // "<".
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    return text;
}
} // namespace

// A refused creation is recorded as a failed expectation, but the login is still returned and the
// test goes on. The name also becomes part of the e-mail address, so it must suit one.
Login makeAccount(ServerProcess& server, const std::string& name) {
    Login login{name, name + "s hemmelige kode"};
    json reply = server.action(
        {{"action", "create"}, {"name", name}, {"password", login.password}, {"email", name + "@skole.dk"}});
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    return login;
}

// Works on a plain socket because the source address has to be bound before connecting. The local
// port stays zero, which lets the system choose one.
json appLoginFrom(int port, const std::string& source, const std::string& name, const std::string& password) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot connect from " + source);
    }
    std::string body = ServerProcess::queryString(
                           {{"action", "login"}, {"name", name}, {"password", password}, {"email", ""}})
                           .substr(1);
    std::string request = "POST /scripts/data.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL makes a connection closed by the server an error here instead of a SIGPIPE that
    // would end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    // The request asks for Connection: close, so the end of the stream marks the end of the reply
    // and no length has to be read.
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, std::size_t(got));
    close(fd);
    std::size_t bodyStart = reply.find("\r\n\r\n");
    // A reply without the blank line after its head gives JSON null, and a malformed body gives a
    // discarded value rather than an exception.
    return json::parse(bodyStart == std::string::npos ? "null" : reply.substr(bodyStart + 4), nullptr, false);
}

// The name is compared as well, so a success that answers for another account does not count.
bool appLogin(ServerProcess& server, const Login& login) {
    json reply = server.action(
        {{"action", "login"}, {"name", login.name}, {"password", login.password}, {"email", ""}});
    return reply.value("success", false) && reply.value("name", "") == login.name;
}

// The order matters: the scene needs the project's ID, the images need both, and the timeline
// refers to the sound and images by the IDs their uploads returned. A reply without an expected ID
// ends in a JSON exception, as null does not convert to a number.
Film exportFilm(ServerProcess& server, const Login& login, const std::string& title, int frames) {
    // Takes the variables by value and adds the credentials to its own copy, so the calls below
    // list only what is special to them.
    auto as = [&](std::map<std::string, std::string> variables) {
        variables["name"] = login.name;
        variables["password"] = login.password;
        return server.action(variables);
    };
    Film film;
    film.project = as({{"action", "projectnew"}, {"title", title}, {"format", "ipad"}})["project"]["ID"];
    long long scene = as({{"action", "scenenew"},
                          {"projectID", std::to_string(film.project)},
                          {"title", "Scene 1"}})["scene"]["ID"];
    film.sound = server.upload({{"action", "soundsave"},
                                {"name", login.name},
                                {"password", login.password},
                                {"catID", "4"},
                                {"title", "app animation rec"}},
                               TestMedia::wav(1.0))["snd"]["ID"];
    for (const std::string& jpeg : TestMedia::jpegs(frames))
        film.images.push_back(server.upload({{"action", "imagesave"},
                                             {"name", login.name},
                                             {"password", login.password},
                                             {"format", "ipad"},
                                             {"projectID", std::to_string(film.project)},
                                             {"sceneID", std::to_string(scene)}},
                                            jpeg)["img"]["ID"]);
    // The extra braces make snd0 an array with one object in it. The empty tracks need
    // json::array(), since empty braces would not give an empty array.
    json timeline = {
        {"snd0", {{{"type", "usr_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", film.sound}}}},
        {"snd1", json::array()},
        {"img", json::array()}};
    // The frames go in upload order, so film.images and the timeline agree index by index.
    for (long long id : film.images)
        timeline["img"].push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", id}});
    // The save wants the numeric user ID, which this login reply supplies; a reply object without
    // one gives 0.
    json user = as({{"action", "login"}});
    json saved = as({{"action", "projectsave"},
                     {"ID", std::to_string(film.project)},
                     {"userID", std::to_string(user.value("ID", 0LL))},
                     {"title", title},
                     {"mixer", "[]"},
                     {"timeline", timeline.dump()},
                     {"format", "ipad"},
                     {"public", "0"},
                     {"groups", ""}});
    EXPECT_TRUE(saved.value("success", false)) << saved.dump();
    return film;
}

// Each match is one card: the first name as the key, then the login name and password. The gaps
// use [\s\S]*? because a dot does not match line breaks, and lazily, so that a match stops at the
// nearest following field.
std::vector<std::pair<std::string, Login>> sheetLogins(const std::string& page) {
    std::vector<std::pair<std::string, Login>> logins;
    // The password is what the card shows, its words put together as they are typed.
    std::regex card("<p "
                    "class=\"card-first\">([^<]*)</p>[\\s\\S]*?card-name\">([^<]*)</"
                    "p>[\\s\\S]*?card-password\">([\\s\\S]*?)</p>");
    const std::regex tag("<[^>]*>");
    // Tags are removed before entities are decoded, so an escaped "<" in a password is not taken
    // for a tag: "<b>sol</b>&lt;3" becomes "sol&lt;3" and then "sol<3".
    for (std::sregex_iterator it(page.begin(), page.end(), card), end; it != end; ++it)
        logins.push_back({unescape((*it)[1]),
                          Login{unescape((*it)[2]), unescape(std::regex_replace((*it)[3].str(), tag, ""))}});
    return logins;
}

Browser::Browser(ServerProcess& server) : client_("127.0.0.1", server.port()) {
    client_.set_read_timeout(std::chrono::seconds(120)); // as the server process's own client
}

// The HTTP client stores no cookies, so the session is added by hand; before a login no Cookie
// header is sent.
httplib::Headers Browser::headers() const {
    return session.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", "vidora_session=" + session}};
}

// The form's token and its vidora_login cookie come from the same GET and are sent back together.
// Success is the 303 itself, which stays visible because the client does not follow redirects by
// default.
bool Browser::logIn(const Login& login) {
    auto form = client_.Get("/vidora/login");
    if (!form) return false;
    httplib::Params fields{{"name", login.name}, {"password", login.password}, {"csrf", csrfIn(form->body)}};
    auto done = client_.Post("/vidora/login",
                             {{"Cookie", "vidora_login=" + cookieFrom(form, "vidora_login")}}, fields);
    if (!done || done->status != 303) return false;
    session = cookieFrom(done, "vidora_session");
    landing = done->get_header_value("Location");
    // The session must be set before this request, as headers() reads it. The page supplies the
    // token for later posts, which replaces the one from the login form.
    auto list = get("/vidora/mine");
    csrf = csrfIn(list->body);
    return list->status == 200 && !csrf.empty();
}

httplib::Result Browser::get(const std::string& path) {
    return client_.Get(path, headers());
}

// Params is a multimap, so a "csrf" field given by the caller would be sent beside the session's
// token, not replaced by it. Pass withCsrf as false to send another.
httplib::Result Browser::post(const std::string& path, httplib::Params fields, bool withCsrf) {
    if (withCsrf) fields.emplace("csrf", csrf);
    return client_.Post(path, headers(), fields);
}

// Runs through all matches and keeps the last, as the newest entry stands last in the log. A
// pattern without a group gives an empty string.
std::string linkInLog(const ServerProcess& server, const std::string& pattern) {
    const std::string log = server.operatorLog();
    std::string found;
    std::regex link(pattern);
    for (std::sregex_iterator it(log.begin(), log.end(), link), end; it != end; ++it)
        found = (*it)[1];
    return found;
}

// Uses a client of its own without a session, so the confirmation rests on the code and on the
// page's cookie and token. The GET only fetches those; the POST confirms.
bool openTeacherLink(ServerProcess& server, const std::string& code) {
    httplib::Client client("127.0.0.1", server.port());
    auto page = client.Get("/vidora/klasser/bekraeft?kode=" + code);
    if (!page) return false;
    auto done = client.Post("/vidora/klasser/bekraeft",
                            {{"Cookie", "vidora_login=" + cookieFrom(page, "vidora_login")}},
                            httplib::Params{{"kode", code}, {"csrf", csrfIn(page->body)}});
    return done && done->status == 200;
}

// The redirect with "teacher_mail_sent" is the good outcome, although it travels in the fejl
// parameter. The link pattern does not name the address, so two requests under way on one server
// could pick up each other's code.
bool becomeTeacher(ServerProcess& server, Browser& browser, const std::string& email) {
    auto asked = browser.post("/vidora/klasser/laerer", {{"email", email}});
    if (!asked || asked->get_header_value("Location") != "/vidora/klasser?fejl=teacher_mail_sent")
        return false;
    return openTeacherLink(server, linkInLog(server, "/vidora/klasser/bekraeft\\?kode=([0-9a-f]{64})"));
}

// The sheet is the direct reply to the post, hence 200 and not a redirect.
std::vector<std::pair<std::string, Login>> addPupils(Browser& teacher, const std::string& classPath,
                                                     const std::string& names) {
    auto sheet = teacher.post(classPath + "/elever", {{"names", names}});
    EXPECT_EQ(sheet->status, 200);
    return sheetLogins(sheet->body);
}

// Leaves the browser logged in as the teacher; the returned Location can be passed to addPupils as
// its class path.
std::string teacherWithClass(ServerProcess& server, Browser& browser, const std::string& name,
                             const std::string& className) {
    Login teacher = makeAccount(server, name);
    EXPECT_TRUE(browser.logIn(teacher));
    EXPECT_TRUE(becomeTeacher(server, browser, name + "@skole.dk"));
    auto made = browser.post("/vidora/klasser", {{"name", className}});
    EXPECT_EQ(made->status, 303);
    return made->get_header_value("Location");
}
std::string webRender(Browser& starter, Browser& follower, long long project) {
    auto started = starter.post("/vidora/api/films/" + std::to_string(project) + "/render");
    json reply = started ? json::parse(started->body, nullptr, false) : json();
    if (!reply.value("success", false)) return {};
    const std::string ticket = reply["job"];
    // At most 1200 rounds with pauses of 50 ms: about 60 seconds, plus the time the requests take.
    for (int i = 0; i < 1200; ++i) {
        auto progress = follower.get("/vidora/api/render/" + ticket);
        json state = progress ? json::parse(progress->body, nullptr, false) : json();
        // "done" is looked at first, so a finished render counts whatever its success field says.
        if (state.value("step", "") == "done") return state["mp4"];
        if (!state.value("success", false) || state.value("step", "") == "failed") return {};
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

} // namespace ClassRig
