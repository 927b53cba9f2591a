// What the web version and its server give away to someone without the right: whether an e-mail
// is known, capability paths in the log, a deleted film's MP4, a pupil's whole name, and replies
// without the security headers.
#include "BackendTest.h"
#include "ClassRig.h"
#include "MailProgram.h"
#include "RawConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

using namespace ClassRig;
using nlohmann::json;
using namespace std::chrono_literals;

// Looks at the server as an outsider sees it: a visitor without a session, someone trying e-mail
// addresses, and a reader of the operator log. The mail tests run the server with a MailProgram
// that records mails and can hold them back, so that replies can be compared while a mail is still
// under way. The render and gallery tests act as the owner or the teacher first and then fetch the
// same address with a plain client. The log and header tests send some requests as raw text, to
// reach replies given before any route.
class WebDisclosure : public BackendTest {};
VIDORA_ON_EACH_BACKEND(WebDisclosure);

namespace {
// Cuts the value out between the equals sign and the first semicolon. For vidora_login and
// "vidora_login=ab12; Path=/" the semicolon is at 17, so 17 - 12 - 1 = 4 characters are taken from
// position 13: "ab12". Without a semicolon the length is huge and substr stops at the end of the
// header.
std::string cookieOf(const httplib::Result& result, const std::string& name) {
    for (const auto& [key, value] : result->headers)
        if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
            return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    return {};
}

// The web version's "glemt kode" form sent with that e-mail; gives the message the page shows.
std::string forgotOnTheWeb(ServerProcess& server, const std::string& email) {
    httplib::Client client("127.0.0.1", server.port());
    auto form = client.Get("/vidora/glemt");
    std::smatch csrf;
    // The form must have come before its body is searched; the csrf value found is sent back with
    // the cookie of the same reply.
    if (!form || !std::regex_search(form->body, csrf, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")))
        return "no form";
    auto sent = client.Post("/vidora/glemt", {{"Cookie", "vidora_login=" + cookieOf(form, "vidora_login")}},
                            httplib::Params{{"email", email}, {"csrf", csrf[1].str()}});
    std::smatch message;
    if (!sent || !std::regex_search(sent->body, message, std::regex("<p class=\"message[^>]*>([^<]*)</p>")))
        return "no message";
    // Status and message together, so that comparing two answers compares both.
    return std::to_string(sent->status) + " " + message[1].str();
}

} // namespace

TEST_P(WebDisclosure, ForgotOnTheWebAnswersAlikeWhetherTheAddressIsKnown) {
    MailProgram mail;
    ServerProcess server(databaseArgs(mail.args()));
    makeAccount(server, "Eva");
    // The page answers before the mail is sent: it does not wait for a slow mail server, so
    // neither its answer nor its time tells a known address from another.
    mail.hold();
    const std::string known = forgotOnTheWeb(server, "eva@skole.dk");
    EXPECT_TRUE(mail.await("Eva@skole.dk", 1)) << "the known address got its link";
    EXPECT_EQ(forgotOnTheWeb(server, "ukendt@skole.dk"), known);
    mail.release();
    EXPECT_TRUE(mail.mailsTo("ukendt@skole.dk").empty());
    // The app's protocol keeps its answer.
    EXPECT_EQ(server.action({{"action", "forgot"}, {"email", "ukendt@skole.dk"}}).value("msg", ""),
              "alert_login_emailnotfound");
    // A mailbox that had its mails answers alike too.
    for (int i = 0; i < 10; ++i)
        forgotOnTheWeb(server, "eva@skole.dk");
    // One request above and ten in the loop make eleven, one more than the ten mails a mailbox
    // gets in 15 minutes. The request after this one therefore meets a used-up allowance and must
    // still get the same answer.
    EXPECT_TRUE(mail.await("Eva@skole.dk", 10));
    EXPECT_EQ(forgotOnTheWeb(server, "eva@skole.dk"), known);
}

// Eight accounts share one address, and each request must give one mail with eight links. A mail
// for each account would have made 80 mails out of the ten requests that were answered.
TEST_P(WebDisclosure, AMailboxGetsOneMailARequestHoweverManyAccountsShareIt) {
    MailProgram mail;
    ServerProcess server(databaseArgs(mail.args()));
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(server
                        .action({{"action", "create"},
                                 {"name", "Konto" + std::to_string(i)},
                                 {"password", "kode" + std::to_string(i)},
                                 {"email", "delt@skole.dk"}})
                        .value("success", false));
    int answered = 0;
    // A success counts as 1 and a refusal as 0. The capitals differ from the address the accounts
    // were made with, which must not start a separate count.
    for (int i = 0; i < 12; ++i)
        answered += server.action({{"action", "forgot"}, {"email", "Delt@Skole.dk"}}).value("success", false);
    EXPECT_EQ(answered, 10) << "ten mails to a mailbox in 15 minutes";
    auto mails = mail.mailsTo("delt@skole.dk");
    ASSERT_EQ(mails.size(), 10u) << "not one a request and account";
    // Each mail holds every account's link, each under its account's name.
    std::smatch link;
    // The link keeps iterators into this mail's text, so mails must stay unchanged until link[1]
    // has been used.
    ASSERT_TRUE(std::regex_search(mails.back(), link, std::regex("\"Konto5\":\\s*\\S+token=([0-9a-f]{64})")))
        << mails.back();
    std::size_t links = 0;
    // The ++at steps past the match just found; without it the loop would find the same one
    // forever.
    for (std::size_t at = 0; (at = mails.back().find("token=", at)) != std::string::npos; ++at)
        ++links;
    EXPECT_EQ(links, 8u);
    auto set =
        server.client().Post("/reset.php", httplib::Params{{"token", link[1]}, {"password", "ny kode"}});
    ASSERT_TRUE(set && set->status == 200);
    EXPECT_TRUE(appLogin(server, Login{"Konto5", "ny kode"}));
    // Konto4 still logs in with its old password, so the link changed Konto5 and not every account
    // with the address.
    EXPECT_TRUE(appLogin(server, Login{"Konto4", "kode4"}));
}

TEST_P(WebDisclosure, DeletingAFilmOrAPupilRemovesTheirMp4s) {
    ServerProcess server(databaseArgs());
    Login mia = makeAccount(server, "Mia");
    Film film = exportFilm(server, mia, "Mias film", 2);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(mia));
    const std::string mp4 = webRender(browser, browser, film.project);
    ASSERT_FALSE(mp4.empty()) << server.operatorLog();
    // Has no session: whoever knows the address gets the MP4, which is why the file has to go with
    // the film.
    httplib::Client anyone("127.0.0.1", server.port());
    EXPECT_EQ(anyone.Get(mp4)->status, 200) << "the film's address is all it takes";

    ASSERT_EQ(browser.post("/vidora/api/films/" + std::to_string(film.project) + "/delete")->status, 200);
    EXPECT_EQ(anyone.Get(mp4)->status, 404);
    // The 404 alone could come from a lost record; this shows that the folder is gone from the
    // disk too.
    EXPECT_EQ(server.renderFolders(), 0u);

    // A teacher's MP4 of a pupil's film goes with the pupil.
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto sheet = sheetLogins(anne.post(classPath + "/elever", {{"names", "Ida"}})->body);
    ASSERT_EQ(sheet.size(), 1u);
    Film idas = exportFilm(server, sheet[0].second, "Idas film", 2);
    // The teacher renders through the class's path, not through the pupil's own film page.
    auto started = anne.post(classPath + "/film/" + std::to_string(idas.project) + "/mp4");
    json ticket = json::parse(started->body, nullptr, false);
    ASSERT_TRUE(ticket.value("success", false)) << started->body;
    std::string pupilsMp4;
    // Asks up to 1200 times with 50 ms between, at least a minute. A render that fails ends the
    // loop at once and leaves pupilsMp4 empty, which the check after the loop reports.
    for (int i = 0; i < 1200 && pupilsMp4.empty(); ++i) {
        json state = json::parse(anne.get(classPath + "/film/" + std::to_string(idas.project) + "/mp4/" +
                                          ticket["job"].get<std::string>())
                                     ->body,
                                 nullptr, false);
        if (state.value("step", "") == "done") pupilsMp4 = state["mp4"];
        if (state.value("step", "") == "failed") break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(pupilsMp4.empty());
    std::smatch pupil;
    const std::string page = anne.get(classPath)->body;
    // The class has one pupil, so the first deletion link on the page is Ida's.
    ASSERT_TRUE(std::regex_search(page, pupil, std::regex("/elever/(\\d+)/slet")));
    ASSERT_EQ(anne.post(classPath + "/elever/" + pupil[1].str() + "/slet", {{"confirm", "ja"}})->status, 303);
    EXPECT_EQ(anyone.Get(pupilsMp4)->status, 404);
}

// The film's title shares no word with the pupil's name, so a hit on "Ida" comes from the name and
// not from the title.
TEST_P(WebDisclosure, AGalleryShowsTheFirstWordOfAPupilsNameOnly) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto sheet = sheetLogins(anne.post(classPath + "/elever", {{"names", "Ida Marie Hansen"}})->body);
    ASSERT_EQ(sheet.size(), 1u);
    Film film = exportFilm(server, sheet[0].second, "Hunden Fido", 2);
    auto opened = anne.post(classPath + "/galleri",
                            {{"enabled", "1"}, {"days", "2"}, {"film", std::to_string(film.project)}});
    std::smatch token;
    ASSERT_TRUE(std::regex_search(opened->body, token, std::regex("/vidora/galleri/([0-9a-f]{64})")));
    httplib::Client visitor("127.0.0.1", server.port());
    const std::string gallery = "/vidora/galleri/" + token[1].str();
    // Both the gallery's list and the page of a single film show the name, so both are read.
    for (const std::string& path : {gallery, gallery + "/film/" + std::to_string(film.project)}) {
        auto page = visitor.Get(path);
        ASSERT_EQ(page->status, 200) << path;
        EXPECT_NE(page->body.find("Ida"), std::string::npos) << path;
        EXPECT_EQ(page->body.find("Marie"), std::string::npos) << path;
        EXPECT_EQ(page->body.find("Hansen"), std::string::npos) << path;
    }
    EXPECT_NE(anne.get(classPath)->body.find("Ida Marie Hansen"), std::string::npos)
        << "the teacher still sees what was typed";
}

TEST(RequestLog, CapabilityPathsAreHidden) {
    ServerProcess server;
    // Made-up values of hexadecimal digits. They need not exist on the server, since what counts
    // is how the requests are logged, whatever the reply.
    const std::string token(64, 'c'), folder(32, 'f'), ticket(32, 'e');
    httplib::Client client("127.0.0.1", server.port());
    for (const std::string& path : {"/vidora/galleri/" + token, "/vidora/galleri/" + token + "/image/3",
                                    "/render/" + folder + "/film.mp4", "/vidora/api/render/" + ticket})
        ASSERT_TRUE(client.Get(path)) << path;
    // Refused by the front before any route: a body without a length.
    RawConnection raw(server.port());
    ASSERT_TRUE(raw.send("POST /vidora/galleri/" + token +
                         " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Waits for the reply, so that the request has been handled before the log is read.
    ASSERT_TRUE(raw.reply(5s));
    const std::string log = server.operatorLog();
    for (const std::string& secret : {token, folder, ticket})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
    // Only the capability is replaced; the rest of the path stays, so that the log still tells
    // which kind of request it was.
    EXPECT_NE(log.find("GET /vidora/galleri/(hidden)/image/3"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /render/(hidden)/film.mp4"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /vidora/galleri/(hidden)"), std::string::npos) << log;
}

TEST(WebHeaders, EveryReplyUnderVidoraCarriesThePolicyAndNosniff) {
    ServerProcess server;
    const std::string headers = "Host: x\r\nConnection: close\r\n";
    // Written out as raw text because some of these are requests an HTTP client would not normally
    // send, such as a Content-Length of 99999999 with no body after it. Those marked as the
    // front's are turned down before any route is reached.
    const std::vector<std::pair<const char*, std::string>> requests = {
        {"a page", "GET /vidora/login HTTP/1.1\r\n" + headers + "\r\n"},
        {"an unknown path", "GET /vidora/ingenting HTTP/1.1\r\n" + headers + "\r\n"},
        {"an unknown path of the api", "GET /vidora/api/ingenting HTTP/1.1\r\n" + headers + "\r\n"},
        {"OPTIONS", "OPTIONS /vidora/mine HTTP/1.1\r\n" + headers + "\r\n"},
        {"PUT", "PUT /vidora/mine HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n"},
        {"DELETE", "DELETE /vidora/mine/1 HTTP/1.1\r\n" + headers + "\r\n"},
        {"a path too long", "GET /vidora/" + std::string(20000, 'a') + " HTTP/1.1\r\n" + headers + "\r\n"},
        {"a body without a length (the front)",
         "POST /vidora/login HTTP/1.1\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n"},
        {"a head too large (the front)",
         "GET /vidora/login HTTP/1.1\r\n" + headers + "X-Fill: " + std::string(70000, 'x') + "\r\n\r\n"},
        {"a body too large (the front)",
         "POST /vidora/login HTTP/1.1\r\n" + headers + "Content-Length: 99999999\r\n\r\n"},
    };
    for (const auto& [what, request] : requests) {
        SCOPED_TRACE(what);
        // Each request gets a connection of its own, so that a refusal which closes one does not
        // disturb the next.
        RawConnection raw(server.port());
        ASSERT_TRUE(raw.send(request));
        auto reply = raw.reply(10s);
        ASSERT_TRUE(reply);
        // Cut at the blank line, so that text in the body cannot pass for a header.
        const std::string head = reply->substr(0, reply->find("\r\n\r\n"));
        EXPECT_EQ(head.rfind("HTTP/1.1 ", 0), 0u) << head;
        // The leading line break ties the match to the start of a header line. Only the beginning
        // of the policy is compared.
        EXPECT_NE(head.find("\r\nContent-Security-Policy: default-src 'none'"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nX-Content-Type-Options: nosniff"), std::string::npos) << head;
    }
}
