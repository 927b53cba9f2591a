// The recycle bin of "Mine film": a deleted film leaves the list at once, is kept whole for 30
// days (on the server's clock moved by the test), comes back from the owner's bin or the
// teacher's class page, and goes for good when asked, after 30 days, or with its account.
#include "BackendTest.h"
#include "ClassRig.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

using ClassRig::Browser;
using nlohmann::json;

// Follows films through the bin on a running server: binned, brought back, deleted after a
// confirmation, swept after 30 days, or taken along with a class or an idle account. Requests go
// through a Browser, while a Storage opened on the same server shows whether the film's record is
// really gone and frameFiles gives the paths to look for on disk. Those paths have to be collected
// before a deletion, because they are looked up through the image records. Tests that move the
// clock start the server with a sweep interval of 1 and wait for the sweep's line in the operator
// log.
class RecycleBin : public BackendTest {};
VIDORA_ON_EACH_BACKEND(RecycleBin);

namespace {
const long long kDay = 24 * 3600;

// Sends the session cookie and the CSRF token itself, with an empty body. A refusal and a request
// that got no reply both give false.
bool binFilm(ServerProcess& server, const Browser& browser, long long film) {
    httplib::Client client("127.0.0.1", server.port());
    auto result =
        client.Post("/vidora/api/films/" + std::to_string(film) + "/bin",
                    {{"Cookie", "vidora_session=" + browser.session}, {"X-CSRF-Token", browser.csrf}}, "",
                    "application/json");
    return result && result->status == 200;
}

// Gives null for a reply other than 200, so is_null() means that this browser cannot open the
// film. Two states compare with == over all their fields.
json filmState(Browser& browser, long long film) {
    auto reply = browser.get("/vidora/api/films/" + std::to_string(film));
    return reply && reply->status == 200 ? json::parse(reply->body)["film"] : json();
}

bool contains(const std::string& page, const std::string& part) {
    return page.find(part) != std::string::npos;
}

// The media files of a film's frames, in the server's data folder.
std::vector<std::filesystem::path> frameFiles(const ServerProcess& server, Storage& storage,
                                              const ClassRig::Film& film) {
    // Dereferences what findImage gives, so the images must still be on record when this is
    // called.
    std::vector<std::filesystem::path> files;
    for (long long image : film.images)
        files.push_back(std::filesystem::path(server.dataDir()) / "media/images" /
                        storage.findImage(image)->file);
    return files;
}

int binSweeps(const ServerProcess& server) {
    std::string log = server.operatorLog();
    int count = 0;
    // Searching on from at + 1 leaves the match just counted behind.
    for (auto at = log.find("films: recycle bin sweep"); at != std::string::npos;
         at = log.find("films: recycle bin sweep", at + 1))
        ++count;
    return count;
}

// Takes the count before moving the clock, so that a sweep logged right after the move is not
// missed. It then looks up to 500 times, 20 ms apart, which is at least ten seconds before it
// gives up with false.
bool advanceAndAwaitSweep(ServerProcess& server, long long seconds) {
    int before = binSweeps(server);
    server.advanceClock(seconds);
    for (int i = 0; i < 500; ++i) {
        if (binSweeps(server) > before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

TEST_P(RecycleBin, ADeletedFilmComesBackWholeOrGoesForGoodWhenConfirmed) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Min film", 3);
    ClassRig::Film other = ClassRig::exportFilm(server, anna, "Anden film", 2);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    const std::string id = std::to_string(film.project);
    // Kept for comparison after the film is brought back. The null check matters: two failed
    // lookups would compare equal.
    const json before = filmState(browser, film.project);
    ASSERT_FALSE(before.is_null());

    ASSERT_TRUE(binFilm(server, browser, film.project));
    // The closing quote ends the id, so that film 1 is not found in a link to film 12.
    EXPECT_FALSE(contains(browser.get("/vidora/mine")->body, "/vidora/mine/" + id + "\""))
        << "out of the list";
    EXPECT_TRUE(contains(browser.get("/vidora/mine")->body, "Anden film"));
    EXPECT_EQ(browser.get("/vidora/mine/" + id)->status, 404);
    EXPECT_FALSE(binFilm(server, browser, film.project)) << "in the bin already";
    json loaded = server.action(
        {{"action", "projectload"}, {"name", anna.name}, {"password", anna.password}, {"ID", id}});
    // The default is true, so a reply without the field fails the check.
    EXPECT_FALSE(loaded.value("success", true)) << "the app is not given a film in the bin";

    EXPECT_TRUE(contains(browser.get("/vidora/om")->body, "ligger i papirkurven i 30 dage"))
        << "\"Om VIDORA\" says how long";
    std::string bin = browser.get("/vidora/mine/papirkurv")->body;
    EXPECT_TRUE(contains(bin, "Min film"));
    EXPECT_FALSE(contains(bin, "Anden film"));
    EXPECT_TRUE(contains(bin, "/vidora/thumb/" + std::to_string(film.images[0]))) << "its first frame";
    // The bin's page shows this picture, so the owner must still be able to fetch it while the
    // film is binned.
    EXPECT_EQ(browser.get("/vidora/thumb/" + std::to_string(film.images[0]))->status, 200);

    // Brought back whole: frames, title, rate, voice and track as they were.
    ASSERT_EQ(browser.post("/vidora/mine/papirkurv/" + id + "/tilbage")->status, 303);
    EXPECT_EQ(filmState(browser, film.project), before);
    EXPECT_TRUE(contains(browser.get("/vidora/mine")->body, "/vidora/mine/" + id + "\""));
    EXPECT_FALSE(contains(browser.get("/vidora/mine/papirkurv")->body, "Min film"));
    EXPECT_EQ(browser.post("/vidora/mine/papirkurv/" + id + "/tilbage")->status, 404) << "not in the bin";

    // Deleted for good only once confirmed, with its frames' files.
    auto storage = openStorage(server);
    // Collected while the film exists, and checked to be on disk, so that their absence later is
    // due to the deletion.
    const auto files = frameFiles(server, *storage, film);
    for (const auto& file : files)
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
    ASSERT_TRUE(binFilm(server, browser, film.project));
    auto question = browser.get("/vidora/mine/papirkurv/" + id + "/slet");
    ASSERT_EQ(question->status, 200);
    EXPECT_TRUE(contains(question->body, "Slet filmen for altid?"));
    // Without confirm the reply is 200 with the question again; a deletion that was carried out
    // answers 303.
    EXPECT_EQ(browser.post("/vidora/mine/papirkurv/" + id + "/slet")->status, 200)
        << "no answer: asked again";
    EXPECT_TRUE(storage->findProject(film.project));
    // The answer is right here, but the request is made with false as its last argument and is
    // refused with 403. The film must survive that.
    EXPECT_EQ(browser.post("/vidora/mine/papirkurv/" + id + "/slet", {{"confirm", "ja"}}, false)->status,
              403);
    EXPECT_TRUE(storage->findProject(film.project));
    ASSERT_EQ(browser.post("/vidora/mine/papirkurv/" + id + "/slet", {{"confirm", "ja"}})->status, 303);
    EXPECT_FALSE(storage->findProject(film.project));
    for (const auto& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(contains(browser.get("/vidora/mine/papirkurv")->body, "Min film"));

    // Somebody else's bin is not reachable: another's film looks like a missing one.
    ClassRig::Login bo = ClassRig::makeAccount(server, "Bo");
    Browser bos(server);
    ASSERT_TRUE(bos.logIn(bo));
    // Anna bins the film first, so that Bo's requests below are aimed at a film that really is in
    // a bin.
    ASSERT_TRUE(binFilm(server, browser, other.project));
    const std::string otherId = std::to_string(other.project);
    EXPECT_FALSE(binFilm(server, bos, other.project));
    EXPECT_EQ(bos.post("/vidora/mine/papirkurv/" + otherId + "/tilbage")->status, 404);
    // Sent with the confirmation, so that the 404 comes from whose film it is and not from a
    // missing answer.
    EXPECT_EQ(bos.post("/vidora/mine/papirkurv/" + otherId + "/slet", {{"confirm", "ja"}})->status, 404);
    EXPECT_FALSE(contains(bos.get("/vidora/mine/papirkurv")->body, "Anden film"));
    // The 404s alone would not show that nothing was deleted.
    EXPECT_TRUE(storage->findProject(other.project));
}

// Two films binned 29 days apart show that the 30 days run from each film's own binning. After 29
// days and then 25 hours, the first has been binned for 30 days and an hour and goes, while the
// second has been there for 25 hours and stays.
TEST_P(RecycleBin, AFilmGoesByItselfAfter30DaysInTheBin) {
    // The short interval lets a sweep come within the time advanceAndAwaitSweep waits.
    ServerProcess server(databaseArgs({"--sweep-interval", "1"}));
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film early = ClassRig::exportFilm(server, anna, "Tidlig", 2);
    ClassRig::Film late = ClassRig::exportFilm(server, anna, "Sen", 2);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    auto storage = openStorage(server);
    const auto earlyFiles = frameFiles(server, *storage, early);
    ASSERT_TRUE(binFilm(server, browser, early.project));

    ASSERT_TRUE(advanceAndAwaitSweep(server, 29 * kDay));
    ASSERT_TRUE(browser.logIn(anna)) << "(the session of day 0 has ended)";
    ASSERT_TRUE(binFilm(server, browser, late.project));
    EXPECT_TRUE(storage->findProject(early.project)) << "29 days: still in the bin";

    // 24 hours and one more, so that the first film is clearly past its 30 days and not right at
    // the limit.
    ASSERT_TRUE(advanceAndAwaitSweep(server, kDay + 3600));
    EXPECT_FALSE(storage->findProject(early.project)) << "30 days and an hour: gone";
    for (const auto& file : earlyFiles)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    ASSERT_TRUE(browser.logIn(anna));
    const std::string bin = browser.get("/vidora/mine/papirkurv")->body;
    EXPECT_FALSE(contains(bin, "Tidlig"));
    EXPECT_TRUE(contains(bin, "Sen")) << "binned a day ago";
    ASSERT_EQ(browser.post("/vidora/mine/papirkurv/" + std::to_string(late.project) + "/tilbage")->status,
              303);
    EXPECT_FALSE(filmState(browser, late.project).is_null());

    // The film was binned 41 days and an hour ago by now. Had the restore left that binning in
    // force, this sweep would take the film.
    ASSERT_TRUE(advanceAndAwaitSweep(server, 40 * kDay));
    EXPECT_TRUE(storage->findProject(late.project)) << "brought back: the sweep leaves it";
}

// The teacher sees a pupil's film in the pupil's bin, marked, and brings it back; a class deleted
// takes the films in its pupils' bins with their files.
TEST_P(RecycleBin, TheClassPageShowsABinnedFilmBringsItBackAndTheClassDeletionTakesIt) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = ClassRig::teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto sheet = ClassRig::addPupils(anne, classPath, "Ida\nOle");
    ASSERT_EQ(sheet.size(), 2u);
    ClassRig::Film idas = ClassRig::exportFilm(server, sheet[0].second, "Idas film", 2);
    ClassRig::Film oles = ClassRig::exportFilm(server, sheet[1].second, "Oles film", 2);
    Browser ida(server), ole(server);
    ASSERT_TRUE(ida.logIn(sheet[0].second));
    ASSERT_TRUE(ole.logIn(sheet[1].second));
    ASSERT_TRUE(binFilm(server, ida, idas.project));

    const std::string page = anne.get(classPath)->body;
    // The teacher restores through the class's own path, not through the pupil's
    // /vidora/mine/papirkurv.
    const std::string restore = classPath + "/film/" + std::to_string(idas.project) + "/tilbage";
    EXPECT_TRUE(contains(page, "Idas film"));
    // [^]*? also runs across line breaks, which a dot does not. The pattern wants the marking, the
    // title and the label in this order.
    EXPECT_TRUE(std::regex_search(page, std::regex("class-film binned[^]*?Idas film[^]*?I papirkurven")));
    EXPECT_TRUE(contains(page, "action=\"" + restore + "\""));
    // Ole's film is not binned, so the page must offer no way to restore it.
    EXPECT_FALSE(contains(page, "/film/" + std::to_string(oles.project) + "/tilbage")) << "in the list";
    EXPECT_FALSE(contains(page, "value=\"" + std::to_string(idas.project) + "\" form=\"gallery-form\""))
        << "a film in the bin is for no gallery";

    // Ole is a pupil of the same class. He tries before Anne does, while the film is still in the
    // bin, so the 404 is about who asks.
    EXPECT_EQ(ole.post(restore)->status, 404) << "only the class's teacher";
    auto back = anne.post(restore);
    ASSERT_EQ(back->status, 303);
    EXPECT_NE(back->get_header_value("Location").find("besked=class_film_restored"), std::string::npos);
    EXPECT_TRUE(contains(ida.get("/vidora/mine")->body, "Idas film"));
    EXPECT_FALSE(contains(anne.get(classPath)->body, "I papirkurven"));

    // Binned again, because Anne has just brought it back and the class deletion is to meet one
    // film in a bin and one outside.
    ASSERT_TRUE(binFilm(server, ida, idas.project));
    auto storage = openStorage(server);
    const auto files = frameFiles(server, *storage, idas);
    ASSERT_EQ(anne.post(classPath + "/slet", {{"confirm", "ja"}})->status, 303);
    EXPECT_FALSE(storage->findProject(idas.project));
    // Ole's film was never binned and goes with the class as well.
    EXPECT_FALSE(storage->findProject(oles.project));
    for (const auto& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

// The six-month sweep of idle accounts takes the films in their bins with their files.
TEST_P(RecycleBin, TheIdleAccountSweepTakesTheBinnedFilmsToo) {
    ServerProcess server(databaseArgs({"--sweep-interval", "1"}));
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Min film", 2);
    auto storage = openStorage(server);
    const auto files = frameFiles(server, *storage, film);
    // Fetched while the account exists; its id is needed to bin the film and to look for the
    // account afterwards.
    auto user = storage->findUserByName("Anna");
    ASSERT_TRUE(user);
    // Binned near the account's end (as by a web session left open), so that the bin's own 30
    // days have not run out when the account's six months have.
    ASSERT_TRUE(storage->binProject(film.project, user->id, std::time(nullptr) + 170 * kDay));
    // 184 days is as long as six calendar months in a row can be. The film was binned at day 170,
    // so it has had 14 of its 30 days and can only have gone with the account.
    ASSERT_TRUE(advanceAndAwaitSweep(server, 184 * kDay));
    EXPECT_FALSE(storage->findUserById(user->id));
    EXPECT_FALSE(storage->findProject(film.project));
    for (const auto& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
}
