// Text that is no UTF-8, or holds NUL, is refused by every action before it is stored, so that
// every reply can be built and every record read back.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace std::string_literals;

// Sends ill-formed text through the server's actions and checks both the replies and what is
// stored afterwards. The first test sets up one valid account, project and scene, runs a table of
// requests with one bad text each, then loads the project to see that it is unchanged. The second
// goes round the requests and writes a bad title straight into storage, to check that loading such
// a record still gives valid JSON.
class TextInput : public BackendTest {};
VIDORA_ON_EACH_BACKEND(TextInput);

namespace {
// The s suffix makes these std::string values with their full length. 0xC3 announces a two-byte
// character, but "(" is no continuation byte.
const std::string kBroken = "Film \xC3("s;       // a lead byte without its continuation
const std::string kOverlong = "\xC0\xAF"s;       // "/" in two bytes
const std::string kSurrogate = "a\xED\xA0\x80"s; // U+D800
// Without the suffix the text would end at the NUL and become "Ok1", the name of the account the
// test creates. With it, all seven characters are sent.
const std::string kNul = "Ok1\0zzz"s;
} // namespace

TEST_P(TextInput, InvalidUtf8AndNulAreRefusedBeforeAnythingIsStored) {
    ServerProcess server(databaseArgs());
    json made = server.action(
        {{"action", "create"}, {"name", "Ok1"}, {"password", "kode1"}, {"email", "o@skole.dk"}});
    ASSERT_TRUE(made["success"].get<bool>()) << made.dump();
    const long long userId = made["ID"];
    std::map<std::string, std::string> who = {{"name", "Ok1"}, {"password", "kode1"}};
    // Adds the valid credentials to a copy of the map. insert leaves existing keys alone, so a
    // case that sets its own "name" would keep it.
    auto with = [&](std::map<std::string, std::string> variables) {
        variables.insert(who.begin(), who.end());
        return variables;
    };
    json project = server.action(with({{"action", "projectnew"}, {"title", "Film"}, {"format", "ipad"}}));
    const std::string projectId = std::to_string(project["project"]["ID"].get<long long>());
    json scene =
        server.action(with({{"action", "scenenew"}, {"projectID", projectId}, {"title", "Scene 1"}}));
    const std::string sceneId = std::to_string(scene["scene"]["ID"].get<long long>());
    const std::string timeline = R"({"snd0":[],"snd1":[],"img":[]})";

    // A case without a body goes out as a plain action; one with a body goes out as an upload.
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::string body = {}; // an upload when not empty
    };
    // Apart from the bad text the requests use real IDs, credentials and media, so that the text
    // is what gets refused. The login case pairs the NUL name with the password of "Ok1": if the
    // name were cut at the NUL, the login would succeed.
    const Case cases[] = {
        {"create, name",
         {{"action", "create"}, {"name", kBroken}, {"password", "kode"}, {"email", "a@skole.dk"}}},
        {"create, NUL in the name",
         {{"action", "create"}, {"name", kNul}, {"password", "kode"}, {"email", "b@skole.dk"}}},
        {"create, password",
         {{"action", "create"}, {"name", "Per"}, {"password", kOverlong}, {"email", "p@skole.dk"}}},
        {"login, NUL in the name", {{"action", "login"}, {"name", kNul}, {"password", "kode1"}}},
        {"projectnew, title", with({{"action", "projectnew"}, {"title", kBroken}, {"format", "ipad"}})},
        {"scenenew, title", with({{"action", "scenenew"}, {"projectID", projectId}, {"title", kSurrogate}})},
        {"soundsave, title", with({{"action", "soundsave"}, {"catID", "4"}, {"title", kBroken}}),
         TestMedia::wav(0.1)},
        {"imagesave, format",
         with({{"action", "imagesave"},
               {"projectID", projectId},
               {"sceneID", sceneId},
               {"format", kOverlong}}),
         TestMedia::jpegs(1, 64, 36).front()},
        {"projectsave, title",
         with({{"action", "projectsave"}, {"ID", projectId}, {"title", kBroken}, {"timeline", timeline}})},
        {"projectsave, groups",
         with(
             {{"action", "projectsave"}, {"ID", projectId}, {"groups", kSurrogate}, {"timeline", timeline}})},
        {"projectsave, NUL in the title",
         with({{"action", "projectsave"}, {"ID", projectId}, {"title", kNul}, {"timeline", timeline}})},
    };
    for (const Case& c : cases) {
        json reply = c.body.empty() ? server.action(c.variables) : server.upload(c.variables, c.body);
        // The default is true, so a reply without "success" counts as accepted and fails the
        // check.
        EXPECT_FALSE(reply.value("success", true)) << c.what << ": " << reply.dump();
        const std::string error = reply.value("error", "");
        // Either word would suggest that the text got as far as the storage and failed there,
        // instead of being refused beforehand.
        EXPECT_TRUE(error.find("database") == std::string::npos &&
                    error.find("internal") == std::string::npos)
            << c.what << ": a clear refusal, " << error;
    }
    // The log address takes a message without a login, so it is posted directly and not through
    // the table.
    auto log = server.client().Post("/swf_log/register.php", httplib::Params{{"message", "fejl " + kBroken}});
    ASSERT_TRUE(log);
    EXPECT_FALSE(json::parse(log->body).value("success", true)) << log->body;

    // Nothing of it was kept: no account was added, the project is as it was and loads.
    EXPECT_FALSE(openStorage(server)->findUserById(userId + 1));
    // The projectsave cases aimed at this very project, so the old title and the empty groups show
    // that none of them was written, not even in part.
    json loaded = server.action(with({{"action", "projectload"}, {"ID", projectId}}));
    ASSERT_TRUE(loaded.value("success", false)) << loaded.dump();
    EXPECT_EQ(loaded["project"]["title"], "Film");
    EXPECT_EQ(loaded["project"]["groups"], "");
    EXPECT_TRUE(
        server.action({{"action", "login"}, {"name", "Ok1"}, {"password", "kode1"}})["success"].get<bool>());
}

// Reading has to cope with text that the checks on incoming requests would now refuse.
TEST_P(TextInput, ARecordStoredBeforeTheseChecksStillGivesAReply) {
    if (onPostgres()) GTEST_SKIP() << "PostgreSQL never held text that is no UTF-8";
    ServerProcess server(databaseArgs());
    json made = server.action(
        {{"action", "create"}, {"name", "Ok1"}, {"password", "kode1"}, {"email", "o@skole.dk"}});
    json project = server.action({{"action", "projectnew"},
                                  {"name", "Ok1"},
                                  {"password", "kode1"},
                                  {"title", "Film"},
                                  {"format", "ipad"}});
    const long long id = project["project"]["ID"];
    {
        // Writes through the storage itself, since a request with this title would be refused. The
        // block ends the handle's life before the server is asked for the record.
        auto storage = openStorage(server);
        ProjectRecord old = *storage->findProject(id);
        old.title = kBroken;
        storage->saveProject(old, 0);
    }
    // Posted directly so that the HTTP status and the raw body can be checked before the body is
    // parsed.
    auto reply = server.client().Post("/scripts/data.php", httplib::Params{{"action", "projectload"},
                                                                           {"name", "Ok1"},
                                                                           {"password", "kode1"},
                                                                           {"ID", std::to_string(id)}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The parser throws on ill-formed UTF-8, so reaching the next line already shows that the
    // broken byte was not passed through.
    json loaded = json::parse(reply->body);
    EXPECT_TRUE(loaded.value("success", false)) << reply->body;
    // The single byte 0xC3 becomes the three bytes EF BF BD, and the "(" after it is kept.
    EXPECT_EQ(loaded["project"]["title"], "Film \xEF\xBF\xBD(") << "the broken byte shows as U+FFFD";
}
