// Every page of the web version that shows a value someone typed (a film's title, a class's or a
// pupil's name, a login name) shows it as text: with <"'&> escaped, never as markup.
#include "ClassRig.h"

#include <gtest/gtest.h>

#include <regex>

using namespace ClassRig;

namespace {
const std::string kTyped = "Fi<do\"'&>";
const std::string kEscaped = "Fi&lt;do&quot;&#39;&amp;&gt;";

// Gives the pattern's first group, so each pattern needs one: "/elever/(\d+)/slet" on
// "/elever/12/slet" gives "12". No match gives an empty string.
std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch found;
    return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : std::string();
}
} // namespace

TEST(PageEscaping, ATypedValueWithMarkupCharactersIsShownEscapedOnEveryPage) {
    ServerProcess server;
    Browser anne(server);
    // Anne's class, a pupil and their films are all named with the same characters.
    const std::string classPath = teacherWithClass(server, anne, "Anne", kTyped);
    auto sheet = anne.post(classPath + "/elever", {{"names", kTyped}});
    ASSERT_TRUE(sheet && sheet->status == 200);
    // Read here because the sheet's reply is moved into the table of pages below.
    auto logins = sheetLogins(sheet->body);
    ASSERT_EQ(logins.size(), 1u) << sheet->body;
    Film pupilFilm = exportFilm(server, logins[0].second, kTyped, 1);
    Film ownFilm = exportFilm(server, Login{"Anne", "Annes hemmelige kode"}, kTyped, 1);
    const std::string pupilPath =
        classPath + "/elever/" + firstMatch(anne.get(classPath)->body, "/elever/(\\d+)/slet");
    auto galleryOn =
        anne.post(classPath + "/galleri",
                  {{"enabled", "1"}, {"days", "5"}, {"film", std::to_string(pupilFilm.project)}});
    const std::string gallery = firstMatch(galleryOn->body, "(/vidora/galleri/[0-9a-f]{64})");
    ASSERT_FALSE(gallery.empty());

    httplib::Client stranger("127.0.0.1", server.port());
    // The post below needs the cookie and the csrf value of one and the same form reply.
    auto form = stranger.Get("/vidora/login");
    auto failedLogin = stranger.Post(
        "/vidora/login",
        {{"Cookie",
          "vidora_login=" + firstMatch(form->get_header_value("Set-Cookie"), "vidora_login=([0-9a-f]+)")}},
        httplib::Params{{"name", kTyped},
                        {"password", "forkert"},
                        {"csrf", firstMatch(form->body, "name=\"csrf\" value=\"([0-9a-f]+)\"")}});

    // An httplib::Result can be moved but not copied, so earlier replies enter the table with
    // std::move.
    struct Page {
        std::string what;
        httplib::Result result;
        bool shownAsText; // false: only in the page's data, which the page's script shows
    };
    Page pages[] = {
        {"the pupils' sheet", std::move(sheet), true},
        {"a failed login", std::move(failedLogin), true},
        {"Mine film", anne.get("/vidora/mine"), true},
        {"the film page", anne.get("/vidora/mine/" + std::to_string(ownFilm.project)), false},
        {"the browser studio", anne.get("/vidora/studio/" + std::to_string(ownFilm.project)), false},
        {"a new film's title refused", anne.post("/vidora/ny", {{"title", kTyped}}, false), true},
        {"the classes", anne.get("/vidora/klasser"), true},
        {"the class", anne.get(classPath), true},
        {"deleting the class", anne.get(classPath + "/slet"), true},
        {"a pupil's new password", anne.get(pupilPath + "/kode"), true},
        {"a class film", anne.get(classPath + "/film/" + std::to_string(pupilFilm.project)), true},
        {"the gallery", stranger.Get(gallery), true},
        {"a gallery film", stranger.Get(gallery + "/film/" + std::to_string(pupilFilm.project)), true},
    };
    for (const Page& page : pages) {
        // Stops before a reply that never came is dereferenced.
        ASSERT_TRUE(page.result) << page.what;
        const std::string& body = page.result->body;
        EXPECT_EQ(body.find(kTyped), std::string::npos) << page.what << ":\n" << body;
        // Catches a half-done escape: with the quotes escaped but < left raw, the whole-string
        // check above would still pass.
        EXPECT_EQ(body.find("<do"), std::string::npos) << page.what;
        if (page.shownAsText)
            EXPECT_NE(body.find(kEscaped), std::string::npos) << page.what << ":\n" << body;
        else
            EXPECT_NE(body.find("Fi\\u003cdo"), std::string::npos) << page.what << ": in the page's data";
    }
}
