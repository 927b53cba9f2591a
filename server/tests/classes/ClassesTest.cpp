// Classes against the real server on each storage backend: a teacher's class and its pupils'
// logins, the walls around a class, the gallery, and what deleting takes with it.
#include "BackendTest.h"
#include "ClassRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace ClassRig;
using nlohmann::json;

// Drives a real server process over HTTP, as browsers with a session and as the app with a name
// and password, and judges it by status codes, redirect addresses, page text and files on disk. A
// test usually makes a teacher with a class, reads the pupils' logins off the sheet that answers
// addPupils, and exports films as those pupils. Ids and links are cut out of the HTML with regular
// expressions, so a change to the pages' markup can break tests whose rules still hold. A post
// that shows something new answers 200 with the page, while other accepted or refused changes
// redirect with 303.
class Classes : public BackendTest {};
VIDORA_ON_EACH_BACKEND(Classes);

namespace {
// Counts the entries directly in the folder, without going into subfolders. The error code keeps a
// missing folder from throwing, so it counts as 0, just like an empty one.
std::size_t filesIn(const std::string& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// A request that got no reply counts as not containing the text. A check that something is absent
// therefore needs to know by other means that the page came.
bool contains(const httplib::Result& result, const std::string& text) {
    return result && result->body.find(text) != std::string::npos;
}

// The tag the class page shows, which every pupil's name of the class ends in.
std::string tagOf(Browser& teacher, const std::string& classPath) {
    // The reply must stay in a variable while the match is used, since the match points into its
    // body. If nothing matches, the test is marked as failed but runs on with an empty tag.
    auto page = teacher.get(classPath);
    std::smatch found;
    EXPECT_TRUE(page && std::regex_search(page->body, found, std::regex("class=\"class-tag\">([^<]*)<")));
    return found.empty() ? std::string() : found[1].str();
}
} // namespace

// Follows one class from the teacher's first login to its archiving. The order matters: the checks
// on passwords, renaming and the log use the pupils and the film made in the earlier steps.
TEST_P(Classes, ATeachersPupilsLogInWithTheAppsLoginAndNeedNoEmail) {
    ServerProcess server(databaseArgs());
    Browser teacher(server);
    Login anne = makeAccount(server, "Anne");
    ASSERT_TRUE(teacher.logIn(anne));
    EXPECT_TRUE(contains(teacher.get("/vidora/klasser"), "Jeg er lærer"));
    // The refusal is a redirect back to the classes page, with the reason as a code in the query.
    EXPECT_EQ(
        teacher.post("/vidora/klasser/laerer", {{"email", "ingen e-mail"}})->get_header_value("Location"),
        "/vidora/klasser?fejl=teacher_error_email")
        << "a teacher needs an e-mail";
    // The same post succeeds a few lines below once the account is a teacher's, so the 404 is
    // about who asks and not about the address.
    EXPECT_EQ(teacher.post("/vidora/klasser", {{"name", "3.B 2027"}})->status, 404) << "not a teacher yet";
    ASSERT_TRUE(becomeTeacher(server, teacher, "anne@skole.dk"));
    auto made = teacher.post("/vidora/klasser", {{"name", "3.B 2027"}});
    ASSERT_EQ(made->status, 303);
    const std::string classPath = made->get_header_value("Location");
    const std::string tag = tagOf(teacher, classPath);
    // Three characters from a to z and 2 to 9; the digits 0 and 1 do not occur.
    EXPECT_TRUE(std::regex_match(tag, std::regex("[a-z2-9]{3}"))) << tag;

    // The list mixes the ways names get typed: blanks around a name, an empty line, a Windows line
    // end, a repeated name, an accent and a hyphen. The sheet keeps each name as typed but
    // trimmed, while the login folds it: Zoë becomes zoe and Anne-Sofie becomes annesofie, each
    // followed by a space and the tag.
    auto logins = addPupils(teacher, classPath, "Ida\n  Noah \n\nIda\r\nZoë\nAnne-Sofie\n");
    std::vector<std::pair<std::string, std::string>> expected = {{"Ida", "ida " + tag},
                                                                 {"Noah", "noah " + tag},
                                                                 {"Ida", "ida2 " + tag},
                                                                 {"Zoë", "zoe " + tag},
                                                                 {"Anne-Sofie", "annesofie " + tag}};
    ASSERT_EQ(logins.size(), expected.size());
    // Compared by position, so the sheet must list the pupils in the order they were typed, with
    // the first Ida unnumbered and the second as ida2.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(logins[i].first, expected[i].first);
        EXPECT_EQ(logins[i].second.name, expected[i].second);
        EXPECT_TRUE(appLogin(server, logins[i].second)) << logins[i].second.name;
    }
    // A second Ida later is numbered on; the passwords are words, typeable in the app's form.
    auto more = addPupils(teacher, classPath, "Ida");
    // The numbering looks at the logins the class already has and not only at the new list: ida
    // and ida2 are taken, so this one becomes ida3.
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].second.name, "ida3 " + tag);
    for (const auto& [first, login] : logins)
        EXPECT_TRUE(login.password.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos &&
                    login.password.size() >= 6)
            << login.password;

    // A pupil logs in on the web version too, sees only their own films, and is no teacher.
    Film idas = exportFilm(server, logins[0].second, "Idas film", 2);
    // This is Noah, the second login, while the film just exported is Ida's.
    Browser pupil(server);
    ASSERT_TRUE(pupil.logIn(logins[1].second));
    EXPECT_FALSE(contains(pupil.get("/vidora/mine"), "Idas film"));
    // The classes page is refused to a pupil with 403, while making a class below gives 404, the
    // same answer as for an account that is not yet a teacher.
    EXPECT_EQ(pupil.get("/vidora/klasser")->status, 403);
    EXPECT_EQ(pupil.post("/vidora/klasser/laerer", {{"email", "noah@skole.dk"}})->status, 403)
        << "a pupil cannot set an e-mail";
    EXPECT_EQ(pupil.post("/vidora/klasser", {{"name", "Min klasse"}})->status, 404);

    // A new password works once shown; the old one stops.
    (void)idas;
    auto page = teacher.get(classPath);
    EXPECT_TRUE(contains(page, "Idas film")) << "the teacher sees the pupil's film";
    std::smatch found;
    // Takes the first pupil on the page. That this is the first Ida is confirmed below, where the
    // new sheet carries her login name.
    ASSERT_TRUE(std::regex_search(page->body, found, std::regex("/elever/(\\d+)/kode")));
    // With the confirmation in the post, the reply itself is the sheet with the new password, so
    // it is read from this body and not from a later page.
    auto again = sheetLogins(
        teacher.post(classPath + "/elever/" + found[1].str() + "/kode", {{"confirm", "ja"}})->body);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].second.name, "ida " + tag);
    // Both halves are needed: the old password must fail and the new one must work, or a reset
    // that changed nothing could pass.
    EXPECT_FALSE(appLogin(server, logins[0].second));
    EXPECT_TRUE(appLogin(server, again[0].second));

    // Too many at once, or a line without a letter, makes nobody.
    std::string fortyOne;
    for (int i = 0; i < 41; ++i)
        fortyOne += "Elev\n";
    // The three lists are 41 names, one above the limit of forty, then a good name beside a line
    // of digits, and then only blanks. Each gets a redirect and no sheet, so one bad line also
    // stops the good names around it.
    for (const std::string& names : {fortyOne, std::string("Ida\n1234\n"), std::string("\n \n")})
        EXPECT_EQ(teacher.post(classPath + "/elever", {{"names", names}})->status, 303);
    EXPECT_FALSE(appLogin(server, Login{"elev " + tag, "x"}));

    // Rename and archive keep the tag; an archived class makes no pupils.
    EXPECT_EQ(teacher.post(classPath + "/navn", {{"name", "4.B 2028"}})->status, 303);
    EXPECT_EQ(teacher.post(classPath + "/arkiv", {{"archived", "1"}})->status, 303);
    // The page is fetched anew after both changes. The tag is looked for between angle brackets,
    // so it must be the whole text of an element and not part of another word.
    page = teacher.get(classPath);
    EXPECT_TRUE(contains(page, "4.B 2028") && contains(page, "arkiveret") && contains(page, ">" + tag + "<"));
    // The refusal comes back to the class page with its reason in the query, and the name Bo is
    // not made into a login.
    EXPECT_EQ(teacher.post(classPath + "/elever", {{"names", "Bo"}})->get_header_value("Location"),
              classPath + "?besked=class_error_archived");

    // "Glemt kode" for a pupil sends them to the teacher.
    httplib::Client bare("127.0.0.1", server.port());
    // A plain client without a cookie, as someone who forgot a password has no session.
    auto forgot = bare.Get("/vidora/glemt");
    EXPECT_NE(forgot->body.find("spørg din lærer"), std::string::npos);

    // Read at the end, so it covers the logins, the password reset and the refused lists above.
    const std::string log = server.operatorLog();
    for (const auto& [first, login] : logins) {
        EXPECT_EQ(log.find(login.name), std::string::npos) << "the log names no pupil";
        EXPECT_EQ(log.find(login.password), std::string::npos) << "the log holds no password";
    }
    // The loop above looks for login names, where the accent is folded away; this looks for the
    // first name as the teacher typed it.
    EXPECT_EQ(log.find("Zoë"), std::string::npos);
}

// First shows that the paths work for their owner, then that the same paths fail for everyone
// else, and last that the refused changes left no trace.
TEST_P(Classes, EveryClassRouteIsRefusedToAnotherTeacherAndToAPupil) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida\nNoah");
    ASSERT_EQ(logins.size(), 2u);
    Film film = exportFilm(server, logins[0].second, "Idas film", 2);
    auto page = anne.get(classPath);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page->body, found, std::regex("/elever/(\\d+)/kode")));
    const std::string pupil = classPath + "/elever/" + found[1].str();
    const std::string filmPath = classPath + "/film/" + std::to_string(film.project);
    // A real render job is started so that the list below can ask for an existing job; a made-up
    // id would give 404 to the owner too.
    json started = json::parse(anne.post(filmPath + "/mp4")->body);
    ASSERT_TRUE(started.value("success", false)) << started.dump();
    // The teacher's own 200 on these three addresses gives the 404s below their meaning: the media
    // exist, and only the asker differs.
    EXPECT_EQ(anne.get(classPath + "/image/" + std::to_string(film.images[0]))->status, 200);
    EXPECT_EQ(anne.get(classPath + "/thumb/" + std::to_string(film.images[0]))->status, 200);
    EXPECT_EQ(anne.get(classPath + "/sound/" + std::to_string(film.sound))->status, 200);

    // Bo is a teacher with a class of his own, so his refusals come from whose class it is and not
    // from a missing teacher role.
    Browser bo(server);
    teacherWithClass(server, bo, "Bo", "5.A");
    Browser ida(server);
    ASSERT_TRUE(ida.logIn(logins[0].second));

    // The addresses that are read with GET, including the questions asked before deleting,
    // resetting a password and taking out.
    const std::vector<std::string> pages = {classPath,
                                            classPath + "/slet",
                                            pupil + "/slet",
                                            pupil + "/kode",
                                            pupil + "/ud",
                                            filmPath,
                                            classPath + "/api/films/" + std::to_string(film.project),
                                            classPath + "/image/" + std::to_string(film.images[0]),
                                            classPath + "/thumb/" + std::to_string(film.images[0]),
                                            classPath + "/sound/" + std::to_string(film.sound),
                                            filmPath + "/mp4/" + started["job"].get<std::string>()};
    // The posts carry acceptable fields and the confirmation where one is asked for, so a refusal
    // cannot be put down to a bad form.
    const std::vector<std::pair<std::string, httplib::Params>> changes = {
        {classPath + "/navn", {{"name", "Overtaget"}}},
        {classPath + "/arkiv", {{"archived", "1"}}},
        {classPath + "/elever", {{"names", "Snyder"}}},
        {pupil + "/kode", {{"confirm", "ja"}}},
        {pupil + "/ud", {{"confirm", "ja"}}},
        {pupil + "/tilbage", {}},
        {pupil + "/slet", {{"confirm", "ja"}}},
        {filmPath + "/mp4", {}},
        {classPath + "/galleri", {{"enabled", "1"}, {"days", "5"}}},
        {classPath + "/slet", {{"confirm", "ja"}}},
    };
    // Ida is a pupil of this very class and still gets the same 404 as a teacher from outside,
    // also for her own film under the class's address.
    for (Browser* other : {&bo, &ida}) {
        for (const std::string& path : pages)
            EXPECT_EQ(other->get(path)->status, 404) << path;
        for (const auto& [path, fields] : changes)
            EXPECT_EQ(other->post(path, fields)->status, 404) << path;
    }
    // The false leaves out the CSRF token. Without a login the answer is 401, while the logged-in
    // teacher below gets 403 for the same posts, so the login is checked before the token.
    Browser nobody(server);
    for (const auto& [path, fields] : changes)
        EXPECT_EQ(nobody.post(path, fields, false)->status, 401) << path;
    for (const auto& [path, fields] : changes)
        EXPECT_EQ(anne.post(path, fields, false)->status, 403)
            << "the teacher's own change without CSRF: " << path;

    page = anne.get(classPath);
    // Overtaget and Snyder are the names that the refused posts tried to set and to add, so
    // finding either would mean that one of them got through.
    EXPECT_TRUE(contains(page, "3.B") && !contains(page, "Overtaget") && !contains(page, "Snyder"));
    EXPECT_TRUE(appLogin(server, logins[0].second)) << "nothing was reset, taken out or deleted";
    EXPECT_TRUE(contains(page, "Idas film"));
}

TEST_P(Classes, AnOpenGallerysLinkIsShownAgainUntilTheTeacherAsksForANewOneOrClosesIt) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    // The form's three fields that matter here; no film is chosen, as the test is only about the
    // link.
    auto save = [&](const std::string& enabled, const std::string& newLink) {
        return anne.post(classPath + "/galleri", {{"enabled", enabled}, {"days", "7"}, {"newlink", newLink}});
    };
    // Reads the link from the class page and cuts off the host in front, so the result can be
    // given straight to a browser of the test. It is empty when the page shows no link.
    auto shownLink = [&]() {
        auto page = anne.get(classPath);
        std::smatch found;
        return std::regex_search(
                   page->body, found,
                   std::regex("id=\"gallery-link\" href=\"[^\"]*(/vidora/galleri/[0-9a-f]{64})\""))
                   ? found[1].str()
                   : std::string();
    };
    // The status tells whether a link was made: 200 brings a page with the new link, and 303 means
    // the settings were saved without one. The saves in this test give 200, 303, 200, 303 and 200.
    ASSERT_EQ(save("1", "0")->status, 200);
    const std::string link = shownLink();
    ASSERT_FALSE(link.empty()) << "the open gallery's link is on the class page";
    EXPECT_EQ(shownLink(), link) << "and stays there";
    // Saving an open gallery again, as when only the days change, must not break a link that the
    // parents already have.
    EXPECT_EQ(save("1", "0")->status, 303);
    EXPECT_EQ(shownLink(), link) << "saved again without asking, the link is the same";

    ASSERT_EQ(save("1", "1")->status, 200);
    const std::string fresh = shownLink();
    EXPECT_FALSE(fresh.empty());
    EXPECT_NE(fresh, link) << "a new link when the teacher asks";
    // Asking for a new link ends the old one at once; there is no time when both work.
    Browser visitor(server);
    EXPECT_EQ(visitor.get(link)->status, 404);
    EXPECT_EQ(visitor.get(fresh)->status, 200);

    EXPECT_EQ(save("0", "0")->status, 303);
    EXPECT_EQ(shownLink(), "") << "a closed gallery shows no link";
    // Closing forgets the link for good, so a gallery opened again is not reachable through an
    // address handed out earlier.
    ASSERT_EQ(save("1", "0")->status, 200);
    EXPECT_NE(shownLink(), fresh) << "opened again, it gets a new one";
}

TEST_P(Classes, AGalleryShowsOnlyTheChosenFilmsWithFirstNamesWhileOnAndBeforeItsExpiry) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto logins = addPupils(anne, classPath, "Ida\nNoah");
    Film shown = exportFilm(server, logins[0].second, "Hunden Fido", 2);
    Film hidden = exportFilm(server, logins[1].second, "Hemmelig film", 2);
    EXPECT_FALSE(contains(anne.get(classPath), "/vidora/galleri/")) << "off by default: no link";

    // Opens the gallery with only Ida's film and returns the link's path. A refusal or a save that
    // makes no link gives an empty string, as both answer without the 200 page.
    auto open = [&](const std::string& days, const std::string& newLink = "0") {
        auto reply = anne.post(classPath + "/galleri", {{"enabled", "1"},
                                                        {"days", days},
                                                        {"newlink", newLink},
                                                        {"film", std::to_string(shown.project)}});
        std::smatch found;
        return reply->status == 200 &&
                       std::regex_search(reply->body, found, std::regex("/vidora/galleri/([0-9a-f]{64})"))
                   ? "/vidora/galleri/" + found[1].str()
                   : std::string();
    };
    // Just below the range, just above it, and no number at all. None may open the gallery, so the
    // first real link is the one made below.
    for (const char* days : {"0", "91", "mange"})
        EXPECT_EQ(open(days), "") << "at most 90 days: " << days;
    // Two days, so that the jump of the clock further down passes the end of this gallery.
    const std::string link = open("2");
    ASSERT_FALSE(link.empty());

    Browser visitor(server); // no login at all
    auto gallery = visitor.get(link);
    ASSERT_EQ(gallery->status, 200);
    // The angle brackets around Ida show that the name stands alone, without the class tag that
    // would give away her login.
    EXPECT_TRUE(contains(gallery, "Hunden Fido") && contains(gallery, ">Ida<"));
    EXPECT_FALSE(contains(gallery, "Hemmelig film") || contains(gallery, logins[0].second.name) ||
                 contains(gallery, "Noah"));
    // An address and the status that a visitor without a login must get there.
    struct Reach {
        std::string path;
        int status;
    };
    // The first four are the chosen film and its media; the next four are the same kinds of
    // address for Noah's film under the same valid link, so the link opens the chosen films and
    // not the class. The made-up link has the right length and still gives 404. Outside the
    // gallery the visitor is sent away from the class page with 303 and refused the image with
    // 401.
    for (const Reach& reach : std::vector<Reach>{
             {link + "/film/" + std::to_string(shown.project), 200},
             {link + "/image/" + std::to_string(shown.images[1]), 200},
             {link + "/thumb/" + std::to_string(shown.images[1]), 200},
             {link + "/sound/" + std::to_string(shown.sound), 200},
             {link + "/film/" + std::to_string(hidden.project), 404},
             {link + "/image/" + std::to_string(hidden.images[0]), 404},
             {link + "/thumb/" + std::to_string(hidden.images[0]), 404},
             {link + "/sound/" + std::to_string(hidden.sound), 404},
             {"/vidora/galleri/" + std::string(64, 'a'), 404},
             {classPath, 303},
             {"/vidora/image/" + std::to_string(shown.images[0]), 401},
         })
        EXPECT_EQ(visitor.get(reach.path)->status, reach.status) << reach.path;

    // One minute past the two days the gallery was opened for.
    server.advanceClock(2 * 86400 + 60);
    EXPECT_EQ(visitor.get(link)->status, 404) << "expired";
    ASSERT_TRUE(anne.logIn(Login{"Anne", "Annes hemmelige kode"})); // the day's session is over too
    // Thirty days from the moved clock, long enough for the rest of the test. An expired gallery
    // counts as closed, so opening it makes a new link without asking for one.
    const std::string second = open("30");
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, link) << "opened anew, a gallery gets a new link";
    EXPECT_EQ(visitor.get(link)->status, 404);
    EXPECT_EQ(visitor.get(second)->status, 200);
    // A pupil deleting a chosen film takes it out of the gallery.
    Film other = exportFilm(server, logins[0].second, "Ny film", 1);
    // Answers 303 and not 200, because the gallery is open and keeps its link; only the choice of
    // films changes.
    ASSERT_EQ(anne.post(classPath + "/galleri", {{"enabled", "1"},
                                                 {"days", "30"},
                                                 {"film", std::to_string(shown.project)},
                                                 {"film", std::to_string(other.project)}})
                  ->status,
              303);
    EXPECT_TRUE(contains(visitor.get(second), "Ny film"));
    Browser ida(server);
    ASSERT_TRUE(ida.logIn(logins[0].second));
    // The session is valid here and only the token is missing, so the 403 comes from the CSRF
    // check.
    auto removed = ida.post("/vidora/api/films/" + std::to_string(other.project) + "/delete", {}, false);
    EXPECT_EQ(removed->status, 403) << "the web version's delete needs its CSRF header";
    httplib::Client client("127.0.0.1", server.port());
    // The same request with the token in its header, sent by hand so that the cookie and the token
    // are both in plain view.
    auto deleted = client.Post("/vidora/api/films/" + std::to_string(other.project) + "/delete",
                               {{"Cookie", "vidora_session=" + ida.session}, {"X-CSRF-Token", ida.csrf}}, "",
                               "application/json");
    EXPECT_EQ(deleted->status, 200);
    // The teacher did not save the gallery again: deleting the film is enough to take it out, and
    // the other chosen film stays.
    EXPECT_FALSE(contains(visitor.get(second), "Ny film"));
    EXPECT_TRUE(contains(visitor.get(second), "Hunden Fido"));

    ASSERT_EQ(anne.post(classPath + "/galleri", {{"enabled", "0"}, {"film", std::to_string(shown.project)}})
                  ->status,
              303);
    EXPECT_EQ(visitor.get(second)->status, 404) << "the switch turns it off at once";
    // The film is still named in the post that closed the gallery, yet its pictures are cut off
    // together with the page.
    EXPECT_EQ(visitor.get(second + "/image/" + std::to_string(shown.images[0]))->status, 404);
}

// Counts the files on disk after each step, because a page that no longer shows a film does not
// prove that its media are gone.
TEST_P(Classes, DeletingAPupilOrAClassRemovesEverythingTheyOwn) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida\nNoah\nEmma");
    ASSERT_EQ(logins.size(), 3u);
    Film idas = exportFilm(server, logins[0].second, "Idas film", 3);
    Film noahs = exportFilm(server, logins[1].second, "Noahs film", 2);
    exportFilm(server, logins[2].second, "Emmas film", 2);
    const std::string images = server.dataDir() + "/media/images";
    // One file for each frame: 3 of Ida's, 2 of Noah's and 2 of Emma's make 7. The counts below go
    // down from here.
    ASSERT_EQ(filesIn(images), 7u);
    ASSERT_EQ(anne.post(classPath + "/galleri", {{"enabled", "1"},
                                                 {"days", "5"},
                                                 {"film", std::to_string(idas.project)},
                                                 {"film", std::to_string(noahs.project)}})
                  ->status,
              200);

    // The pattern ties the id to the login name just before the form, so the right pupil is found
    // wherever they stand on the page. The name goes into the pattern unescaped, which works as
    // these logins hold only letters, digits and a space.
    auto idOf = [&](const std::string& name) {
        auto page = anne.get(classPath)->body;
        std::smatch found;
        std::regex pattern("<span class=\"login\">" + name +
                           "</span>\\s*<form method=\"post\" action=\"[^\"]*/elever/(\\d+)/kode");
        return std::regex_search(page, found, pattern) ? found[1].str() : std::string();
    };
    // Taken out, Noah keeps his account and film; they leave the class page.
    const std::string noah = idOf(logins[1].second.name);
    // With an empty id the address below would lead to no pupil, and the checks after it would
    // fail for the wrong reason.
    ASSERT_FALSE(noah.empty());
    EXPECT_EQ(anne.post(classPath + "/elever/" + noah + "/ud", {{"confirm", "ja"}})->status, 303);
    EXPECT_FALSE(contains(anne.get(classPath), "Noahs film"));
    EXPECT_TRUE(appLogin(server, logins[1].second));
    // Taking out moves the pupil and not the media, so the count is still 7.
    EXPECT_EQ(filesIn(images), 7u);

    // Deleting asks first; confirmed, Ida goes with her film and files, its thumbnails too.
    const std::string thumbs = server.dataDir() + "/media/thumbs";
    // Asking for the thumbnail puts its file on disk: seven frames are stored, but only this one
    // has a thumbnail. Without the request, the later count of 0 would prove nothing.
    ASSERT_EQ(anne.get(classPath + "/thumb/" + std::to_string(idas.images[0]))->status, 200);
    ASSERT_EQ(filesIn(thumbs), 1u);
    const std::string ida = idOf(logins[0].second.name);
    ASSERT_FALSE(ida.empty());
    EXPECT_TRUE(contains(anne.get(classPath + "/elever/" + ida + "/slet"), logins[0].second.name));
    // The post without the confirmation also answers 303, so the status alone does not tell a
    // question from a deletion; the login below does.
    EXPECT_EQ(anne.post(classPath + "/elever/" + ida + "/slet")->status, 303);
    EXPECT_TRUE(appLogin(server, logins[0].second)) << "not without the confirmation";
    EXPECT_EQ(anne.post(classPath + "/elever/" + ida + "/slet", {{"confirm", "ja"}})->status, 303);
    EXPECT_FALSE(appLogin(server, logins[0].second));
    EXPECT_FALSE(contains(anne.get(classPath), "Idas film"));
    // Ida's 3 frames are gone from the 7, which leaves 4, and her one thumbnail went with them.
    EXPECT_EQ(filesIn(images), 4u);
    EXPECT_EQ(filesIn(thumbs), 0u);

    // The class goes with its remaining pupils; Noah, taken out before, stays.
    EXPECT_TRUE(contains(anne.get(classPath + "/slet"), "slettes alle elevernes profiler"));
    // The class page no longer exists, so the redirect leads to the list of classes.
    EXPECT_EQ(anne.post(classPath + "/slet", {{"confirm", "ja"}})->get_header_value("Location"),
              "/vidora/klasser");
    EXPECT_EQ(anne.get(classPath)->status, 404);
    EXPECT_FALSE(appLogin(server, logins[2].second));
    EXPECT_TRUE(appLogin(server, logins[1].second));
    // Emma's 2 frames go with the class, which leaves Noah's 2 of the 4.
    EXPECT_EQ(filesIn(images), 2u);
}

// The teacher, the pupils and an open gallery are all left untouched for the same time, so the
// sweep must manage a whole class and not just a lone account.
TEST_P(Classes, TheSixMonthSweepTakesIdleTeachersAndPupils) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto logins = addPupils(anne, classPath, "Ida\nNoah");
    Film film = exportFilm(server, logins[0].second, "Idas film", 2);
    // Ninety days is the longest a gallery can be opened for, and the jump below passes that end
    // as well.
    ASSERT_EQ(anne.post(classPath + "/galleri",
                        {{"enabled", "1"}, {"days", "90"}, {"film", std::to_string(film.project)}})
                  ->status,
              200);
    // 184 days, a little more than half a year of about 182.5 days.
    server.advanceClock(184LL * 24 * 3600);
    server.restart(); // a starting server sweeps at once
    EXPECT_FALSE(appLogin(server, Login{"Anne", "Annes hemmelige kode"}));
    for (const auto& [first, login] : logins)
        EXPECT_FALSE(appLogin(server, login)) << login.name;
    // Nobody deleted a film here; the frames go because their owner was swept.
    EXPECT_EQ(filesIn(server.dataDir() + "/media/images"), 0u);
}

// Makes a batch stop while it holds its hashing slots, then logs in meanwhile. The hold file makes
// the moment certain, so the test does not rest on how fast the machine hashes.
TEST_P(Classes, ALoginIsAnsweredWhileABatchOfFortyPupilsHashes) {
    // While this file exists, a batch keeps its hashing slots after hashing its passwords.
    const std::string holdFile = (std::filesystem::temp_directory_path() /
                                  ("vidora-hold-" + GetParam() + "-" + std::to_string(getpid())))
                                     .string();
    // A file left over from an earlier run would already hold the small batch that makes Ida,
    // before the test has begun.
    std::filesystem::remove(holdFile);
    // No passwords made ahead: the batch hashes all forty itself.
    ServerProcess server(databaseArgs({"--hashing-hold-file", holdFile, "--pupil-password-stock", "0"}));
    Browser teacher(server);
    const std::string classPath = teacherWithClass(server, teacher, "Anne", "3.B 2027");
    // A pupil made earlier: the server has never checked this password, so the login hashes.
    auto ida = addPupils(teacher, classPath, "Ida");
    // Checked before any thread starts, as ending the test early is still harmless here and the
    // login below needs this entry.
    ASSERT_EQ(ida.size(), 1u);

    // Created only now, so that making the teacher and Ida above is not held up.
    std::ofstream(holdFile) << "hold";
    std::string names;
    for (int i = 0; i < 40; ++i)
        names += "Elev\n";
    // The flag is atomic because this thread reads it while the batch runs. The sheet is a plain
    // vector and may be read only after the batch has been joined.
    std::atomic<bool> batchAnswered = false;
    std::vector<std::pair<std::string, Login>> sheet;
    // From here to the joins the checks must be EXPECT and not ASSERT: leaving the test with a
    // running thread would destroy a joinable std::thread, which ends the whole test program.
    std::thread batch([&] {
        sheet = addPupils(teacher, classPath, names);
        batchAnswered = true;
    });
    // Polls every 10 ms, up to 6000 times, which is at least a minute, and asks once more at the
    // end so that a late success still counts.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 6000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // Waits for the server's own log line before the login starts. Otherwise the login could be
    // answered before the batch had taken its slots, and the test would pass without trying
    // anything.
    EXPECT_TRUE(waitFor([&] { return server.operatorLog().find("batch hashing held") != std::string::npos; }))
        << "the batch holds its slots";

    std::atomic<bool> loginAnswered = false, loginOk = false;
    std::thread login([&] {
        loginOk = appLogin(server, ida[0].second);
        loginAnswered = true;
    });
    // Both halves count: the login has its answer, and the batch has not. If logins had to wait
    // for the batch, the wait would run out, since the file is removed only after this.
    EXPECT_TRUE(waitFor([&] { return loginAnswered.load(); }) && !batchAnswered)
        << "the login is answered while the batch still holds its hashing slots";
    // Must come before the joins. While the file exists the batch does not finish, so joining
    // first would wait for something that only this line allows.
    std::filesystem::remove(holdFile);
    login.join();
    batch.join();
    EXPECT_TRUE(loginOk);
    EXPECT_EQ(sheet.size(), 40u) << "the batch finishes once let go";
    if (!sheet.empty()) {
        // The last pupil's login shows that the held batch was really completed and stored, not
        // just answered.
        EXPECT_TRUE(appLogin(server, sheet.back().second));
    }
}

// Uses more passwords than the stock holds, so that some come from the stock, some are hashed on
// the spot and some come from the refilled stock, and then holds all of them to the same rules.
TEST_P(Classes, PasswordsMadeAheadAreHandedOutOnceAndReachNeitherTheLogNorTheDatabase) {
    ServerProcess server(databaseArgs({"--pupil-password-stock", "5"}));
    Browser teacher(server);
    const std::string classPath = teacherWithClass(server, teacher, "Anne", "3.B 2027");
    // Counts how often the log line occurs and waits until there are at least that many. The count
    // starts again in each pass, as the whole log is read anew.
    auto madeAhead = [&](std::size_t times) {
        for (int i = 0; i < 6000; ++i) {
            std::string log = server.operatorLog();
            std::size_t count = 0;
            for (auto at = log.find("5 pupils' passwords made ahead"); at != std::string::npos;
                 at = log.find("5 pupils' passwords made ahead", at + 1))
                ++count;
            if (count >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // Without this wait the batch of twelve could come before the stock is there, and no password
    // made ahead would be tried.
    ASSERT_TRUE(madeAhead(1)) << "a new class has passwords made ahead";

    // Twelve at once: five made ahead, seven hashed now; then three more from the stock made again.
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "Elev\n";
    auto logins = addPupils(teacher, classPath, twelve);
    ASSERT_EQ(logins.size(), 12u);
    // The second line means that the stock was filled again, so the three pupils below draw on new
    // passwords; handing out an old one again would show up as a duplicate.
    ASSERT_TRUE(madeAhead(2)) << "the stock is made again after a batch";
    auto more = addPupils(teacher, classPath, "Ida\nNoah\nZoë\n");
    ASSERT_EQ(more.size(), 3u);
    // Twelve and three make fifteen logins, checked together so that a repeat between the two
    // batches is found as well.
    logins.insert(logins.end(), more.begin(), more.end());

    std::set<std::string> passwords;
    // Opens the server's database directly, because the stored hash is not shown on any page the
    // test reads.
    auto storage = openStorage(server);
    std::string databaseBytes;
    // SQLite keeps recent writes in the WAL file until they are moved into the main file, so both
    // are read. On PostgreSQL there is no such file: the bytes stay empty, and the check of the
    // stored hash carries the rule there.
    if (!onPostgres())
        for (const char* file : {"/vidora.sqlite", "/vidora.sqlite-wal"}) {
            std::ifstream in(server.dataDir() + file, std::ios::binary);
            databaseBytes += std::string(std::istreambuf_iterator<char>(in), {});
        }
    const std::string log = server.operatorLog();
    for (const auto& [first, login] : logins) {
        // insert reports false when the value is already in the set, which is how a password
        // handed out twice is found.
        EXPECT_TRUE(passwords.insert(login.password).second) << login.password << " was handed out twice";
        EXPECT_TRUE(appLogin(server, login)) << login.name;
        EXPECT_EQ(log.find(login.password), std::string::npos) << "a password in the log";
        auto user = storage->findUserByName(login.name);
        ASSERT_TRUE(user);
        // rfind with position 0 tests only the start of the string, so the stored value must begin
        // with the argon2id mark.
        EXPECT_EQ(user->passwordHash.rfind("$argon2id$", 0), 0u) << "stored as its argon2id hash only";
        EXPECT_EQ(user->passwordHash.find(login.password), std::string::npos);
        EXPECT_EQ(databaseBytes.find(login.password), std::string::npos) << "a password in the database file";
    }
    EXPECT_EQ(log.find("Elev"), std::string::npos) << "nor a pupil's name";
}

namespace {
// The id of the pupil with that login name among the class's pupils on its page, or "".
std::string pupilId(Browser& teacher, const std::string& classPath, const std::string& name) {
    // The login must be followed directly by the form for a new password, which only pupils in the
    // class have. A pupil who was taken out therefore gives an empty string although the name is
    // still on the page.
    auto page = teacher.get(classPath)->body;
    std::smatch found;
    std::regex pattern("<span class=\"login\">" + name +
                       "</span>\\s*<form method=\"post\" action=\"[^\"]*/elever/(\\d+)/kode\"");
    return std::regex_search(page, found, pattern) ? found[1].str() : std::string();
}

// The part of the class page under "Taget ud af klassen".
std::string takenOutPart(Browser& teacher, const std::string& classPath) {
    // Cuts from the heading to the end of the list after it. Without the heading the result is
    // empty, which the tests read as nobody being out.
    auto page = teacher.get(classPath)->body;
    auto at = page.find("Taget ud af klassen</h3>");
    return at == std::string::npos ? "" : page.substr(at, page.find("</ul>", at) - at);
}
} // namespace

TEST_P(Classes, ANewPasswordAndTakingOutAskFirstWithTheSafeAnswerInFront) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida");
    ASSERT_EQ(logins.size(), 1u);
    const std::string pupil = classPath + "/elever/" + pupilId(anne, classPath, logins[0].second.name);
    // The three actions share one pattern: a post without the confirmation redirects to its own
    // address, and a GET there shows the question.
    for (const char* action : {"/kode", "/ud", "/slet"}) {
        // The button's post without the yes only asks: nothing has happened yet.
        auto asked = anne.post(pupil + action);
        EXPECT_EQ(asked->status, 303) << action;
        EXPECT_EQ(asked->get_header_value("Location"), pupil + action);
        auto question = anne.get(pupil + action);
        ASSERT_EQ(question->status, 200) << action;
        const std::string& body = question->body;
        auto no = body.find("id=\"answer-no\"");
        auto yes = body.find("id=\"answer-yes\"");
        ASSERT_NE(no, std::string::npos) << action;
        ASSERT_NE(yes, std::string::npos) << action;
        EXPECT_LT(no, yes) << "the safe answer comes first: " << action;
        // Cuts out the tag around the id, from the last angle bracket before it to the next
        // closing one, so that the focus and the link are looked for in this tag and not elsewhere
        // on the page.
        auto noTag = body.substr(body.rfind('<', no), body.find('>', no) - body.rfind('<', no));
        EXPECT_NE(noTag.find("autofocus"), std::string::npos) << "and has the focus: " << noTag;
        // Answering no is a plain link back to the class, so it sends no change.
        EXPECT_NE(noTag.find("href=\"" + classPath + "\""), std::string::npos) << noTag;
        // Answering yes posts to the address that asked, and the pupil's login is on the page so
        // that the teacher sees who it is about.
        EXPECT_TRUE(contains(question, "action=\"" + pupil + action + "\""));
        EXPECT_TRUE(contains(question, logins[0].second.name));
    }
    // The loop has asked all three questions without answering yes, so the old password must still
    // work and the pupil must still be in the class.
    EXPECT_TRUE(appLogin(server, logins[0].second)) << "no new password without the yes";
    EXPECT_FALSE(pupilId(anne, classPath, logins[0].second.name).empty()) << "still in the class";

    // The class's own delete question also puts keeping it first.
    auto classQuestion = anne.get(classPath + "/slet")->body;
    // If the no answer were missing, its position would be npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(classQuestion.find("id=\"answer-no\""), classQuestion.find("id=\"answer-yes\""));
}

// Takes Noah out and brings him back, looking after each step at the class page, the gallery, the
// login and what other teachers can do.
TEST_P(Classes, APupilTakenOutStaysListedForTheTeacherAndComesBackWithTheirFilms) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida\nNoah");
    ASSERT_EQ(logins.size(), 2u);
    const Login noah = logins[1].second;
    Film noahs = exportFilm(server, noah, "Noahs film", 2);
    // The gallery is opened with Noah's film, so that taking him out has something to remove there
    // as well.
    auto open = anne.post(classPath + "/galleri",
                          {{"enabled", "1"}, {"days", "5"}, {"film", std::to_string(noahs.project)}});
    std::smatch link;
    ASSERT_TRUE(std::regex_search(open->body, link, std::regex("/vidora/galleri/[0-9a-f]{64}")));
    const std::string gallery = link.str();
    Browser visitor(server);
    // Seen in the gallery first, so that its absence later is a real change.
    ASSERT_TRUE(contains(visitor.get(gallery), "Noahs film"));
    EXPECT_EQ(takenOutPart(anne, classPath), "") << "no such part while nobody is out";

    const std::string id = pupilId(anne, classPath, noah.name);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(anne.post(classPath + "/elever/" + id + "/ud", {{"confirm", "ja"}})->status, 303);
    // Out: listed apart with a way back, the films out of the class and its gallery, the login kept.
    std::string out = takenOutPart(anne, classPath);
    EXPECT_NE(out.find(noah.name), std::string::npos) << out;
    EXPECT_NE(out.find(classPath + "/elever/" + id + "/tilbage"), std::string::npos) << out;
    EXPECT_EQ(pupilId(anne, classPath, noah.name), "") << "not among the pupils in the class";
    EXPECT_FALSE(contains(anne.get(classPath), "Noahs film"));
    // The film is also closed under its direct address, and not merely left out of the list.
    EXPECT_EQ(anne.get(classPath + "/film/" + std::to_string(noahs.project))->status, 404);
    EXPECT_FALSE(contains(visitor.get(gallery), "Noahs film"));
    EXPECT_EQ(visitor.get(gallery + "/thumb/" + std::to_string(noahs.images[0]))->status, 404);
    // Being out of the class ends the teacher's reach but not the account: the pupil keeps login
    // and password.
    EXPECT_TRUE(appLogin(server, noah));
    EXPECT_EQ(anne.post(classPath + "/elever/" + id + "/kode", {{"confirm", "ja"}})->status, 404)
        << "out of the class, no class action reaches the pupil but the way back";

    // Another teacher cannot bring the pupil into their class, nor a pupil still in one come "back".
    Browser bo(server);
    const std::string boClass = teacherWithClass(server, bo, "Bo", "5.A");
    // Bo tries it through his own class, where he is the teacher, and then through Anne's, where
    // he is not. Knowing a pupil's id must not be enough in either.
    EXPECT_EQ(bo.post(boClass + "/elever/" + id + "/tilbage")->status, 404);
    EXPECT_EQ(bo.post(classPath + "/elever/" + id + "/tilbage")->status, 404);
    const std::string ida = pupilId(anne, classPath, logins[0].second.name);
    // Ida never left the class, so there is no way back for her to take, not even for her own
    // teacher.
    EXPECT_EQ(anne.post(classPath + "/elever/" + ida + "/tilbage")->status, 404);

    // Posted without a confirmation and done at once: coming back asks no question, unlike the
    // three actions that take something away.
    ASSERT_EQ(anne.post(classPath + "/elever/" + id + "/tilbage")->get_header_value("Location"),
              classPath + "?besked=pupils_brought_back");
    EXPECT_EQ(takenOutPart(anne, classPath), "");
    // The same id as before, so it is the old account that came back and not a new one with the
    // same name.
    EXPECT_EQ(pupilId(anne, classPath, noah.name), id);
    EXPECT_TRUE(contains(anne.get(classPath), "Noahs film")) << "the films come back with the pupil";
    EXPECT_EQ(anne.get(classPath + "/film/" + std::to_string(noahs.project))->status, 200);
    // Taking out removed the film from the choice for good. Coming back does not publish it again,
    // although the gallery is still open.
    EXPECT_FALSE(contains(visitor.get(gallery), "Noahs film"))
        << "the gallery is chosen again by the teacher";
    EXPECT_TRUE(appLogin(server, noah));
}

TEST_P(Classes, TheClassPageAndTheGalleryShowThumbnailsAndPreloadTheFirstPicture) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida");
    Film film = exportFilm(server, logins[0].second, "Idas film", 3);
    auto open = anne.post(classPath + "/galleri",
                          {{"enabled", "1"}, {"days", "5"}, {"film", std::to_string(film.project)}});
    std::smatch link;
    ASSERT_TRUE(std::regex_search(open->body, link, std::regex("/vidora/galleri/[0-9a-f]{64}")));
    const std::string gallery = link.str();
    Browser visitor(server);
    // A reader, the page that lists the films, and the address under which that reader gets the
    // media. The teacher and the visitor go through the same checks with different addresses.
    struct Shown {
        Browser* browser;
        std::string list;
        std::string base;
    };
    const std::string first = std::to_string(film.images[0]);
    // The class page needs the teacher's session and the gallery needs none, so each browser is
    // tied to its own address.
    for (const Shown& shown : {Shown{&anne, classPath, classPath}, Shown{&visitor, gallery, gallery}}) {
        auto list = shown.browser->get(shown.list);
        ASSERT_EQ(list->status, 200) << shown.list;
        EXPECT_TRUE(contains(list, "src=\"" + shown.base + "/thumb/" + first + "\"")) << shown.list;
        // The thumbnail's address must be there and no whole frame beside it, since one full
        // picture for each film would make a long list slow.
        EXPECT_FALSE(contains(list, "/image/")) << "no whole frame in a list: " << shown.list;
        auto thumb = shown.browser->get(shown.base + "/thumb/" + first);
        ASSERT_EQ(thumb->status, 200);
        // The limit is in bytes and only separates a small picture from a whole frame; it is not
        // the thumbnail's exact size.
        EXPECT_LT(thumb->body.size(), 20000u) << "a thumbnail, not the frame";
        auto play = shown.browser->get(shown.base + "/film/" + std::to_string(film.project));
        ASSERT_EQ(play->status, 200);
        // The whole tag is compared, with its type and crossorigin. A browser reuses a preloaded
        // file only when the later request is of the same kind; with other attributes the first
        // picture would be fetched twice.
        EXPECT_TRUE(contains(play, "<link rel=\"preload\" href=\"" + shown.base + "/image/" + first +
                                       "\" as=\"fetch\" crossorigin=\"anonymous\">"))
            << shown.base;
    }
}

TEST_P(Classes, TheSheetShowsThePasswordsWordsApartAndWhereToLogIn) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto sheet = anne.post(classPath + "/elever", {{"names", "Ida"}});
    ASSERT_EQ(sheet->status, 200);
    std::smatch words;
    // Exactly three words of small letters, each in its own span with nothing between them, so the
    // gaps seen on paper are not part of the password.
    ASSERT_TRUE(std::regex_search(sheet->body, words,
                                  std::regex("card-password\">(<span class=\"word\">[a-z]+</span>){3}</p>")))
        << sheet->body;
    // The helper puts the words together again, so the login below tries the password as a pupil
    // would type it.
    auto logins = sheetLogins(sheet->body);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(appLogin(server, logins[0].second)) << "typed without the gaps, the password works";
    // The address includes the port this server runs on, so the card leads to the server that made
    // it.
    EXPECT_TRUE(contains(sheet, "<p class=\"card-address\">http://127.0.0.1:" +
                                    std::to_string(server.port()) + "/vidora</p>"));
}

// Walks through the places where a user gets stuck, such as unknown addresses, refused forms,
// closed galleries and logging out, and checks the words on the page as well as the status.
TEST_P(Classes, EveryDeadEndSaysWhatHappenedAndOffersAWayOn) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B");
    auto logins = addPupils(anne, classPath, "Ida");
    ASSERT_EQ(logins.size(), 1u);

    // A teacher lands on the classes, a pupil on their films.
    Browser again(server);
    // A fresh browser, because the landing page is decided at login and the first one logged in
    // before it had a class.
    ASSERT_TRUE(again.logIn(Login{"Anne", "Annes hemmelige kode"}));
    EXPECT_EQ(again.landing, "/vidora/klasser");
    EXPECT_EQ(again.get("/vidora")->get_header_value("Location"), "/vidora/klasser");
    EXPECT_TRUE(contains(again.get("/vidora/klasser"), "href=\"/vidora/mine\""))
        << "their own films a link away";
    Browser ida(server);
    ASSERT_TRUE(ida.logIn(logins[0].second));
    EXPECT_EQ(ida.landing, "/vidora/mine");

    // A class name of spaces only is refused with the reason on the page.
    auto blank = anne.post("/vidora/klasser", {{"name", "   "}});
    ASSERT_EQ(blank->status, 303);
    // The redirect is followed by hand, since the reason is shown on the page it leads to and not
    // in the reply to the post.
    auto refused = anne.get(blank->get_header_value("Location"));
    EXPECT_TRUE(contains(refused, "Skriv et navn til klassen")) << blank->get_header_value("Location");
    // The same code in the class page's query gives the same sentence, so the text is chosen by
    // the code and not remembered from the failed post.
    EXPECT_TRUE(contains(anne.get(classPath + "?besked=class_error_name"), "Skriv et navn til klassen"));

    // Unknown addresses, in the web version and beside it: the header and a way on.
    Browser stranger(server);
    // One address inside the web version, one outside it, and one missing file among the guides.
    for (const std::string& path : {std::string("/vidora/findes-ikke"), std::string("/noget/andet"),
                                    std::string("/_filmbrowser/guides/ingen.html")}) {
        auto missing = stranger.get(path);
        EXPECT_EQ(missing->status, 404) << path;
        EXPECT_TRUE(contains(missing, "<header class=\"bar\">")) << path;
        // The way on for someone without a login is the login page; the logged-in teacher below
        // gets the link home and the logout instead.
        EXPECT_TRUE(contains(missing, "href=\"/vidora/login\"")) << path;
        EXPECT_NE(missing->get_header_value("Content-Security-Policy"), "") << path;
    }
    auto theirs = anne.get("/vidora/findes-ikke");
    EXPECT_TRUE(contains(theirs, "href=\"/vidora\"") && contains(theirs, "Log ud")) << "logged in, home";
    // The app's actions keep their JSON answers.
    EXPECT_EQ(server.action({{"action", "findesikke"}}).value("success", true), false);

    // The tutorial guides sit in the web version's frame with a way back to the films.
    auto guide = stranger.get("/_filmbrowser/guides/pixilation.html");
    // An existing guide, as the counterpart to the missing one above: the same header, but with a
    // link to the films.
    ASSERT_EQ(guide->status, 200);
    EXPECT_TRUE(contains(guide, "<header class=\"bar\">") && contains(guide, "href=\"/vidora/film\""));

    // A stranger at a closed gallery is told it is closed, and not sent to anyone's films.
    auto open = anne.post(classPath + "/galleri", {{"enabled", "1"}, {"days", "5"}});
    std::smatch link;
    // The link is copied from the match while the gallery is open, since the class page stops
    // showing it once it is closed.
    ASSERT_TRUE(std::regex_search(open->body, link, std::regex("/vidora/galleri/[0-9a-f]{64}")));
    ASSERT_EQ(anne.post(classPath + "/galleri", {{"enabled", "0"}})->status, 303);
    // A gallery that was closed, a film below it and a link that was never given out all get the
    // same page, so the answer does not tell whether a link was once real.
    for (const std::string& path :
         {link.str(), link.str() + "/film/1", "/vidora/galleri/" + std::string(64, 'b')}) {
        auto closed = stranger.get(path);
        EXPECT_EQ(closed->status, 404) << path;
        EXPECT_TRUE(contains(closed, "Galleriet er lukket")) << path;
        EXPECT_FALSE(contains(closed, "Mine film")) << path;
    }

    // Logging out says so on the login page.
    auto out = ida.post("/vidora/logout");
    ASSERT_EQ(out->status, 303);
    // Another browser opens the address, so the message must come from the address itself and not
    // from the session that was just ended.
    auto page = stranger.get(out->get_header_value("Location"));
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(contains(page, "Du er logget ud"));
    EXPECT_FALSE(contains(stranger.get("/vidora/login"), "Du er logget ud")) << "only after a logout";
}
