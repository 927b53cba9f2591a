// The online export as the app runs it, and the walls between users.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

using nlohmann::json;

// Plays an online export against a running server and checks what it accepts, keeps and refuses.
// Each test starts its own ServerProcess, makes accounts with makeUser and sends requests through
// helpers that add the user's name and password. exportFrames creates the project, scene, sound
// and images in that order, because later requests carry IDs taken from earlier replies. It leaves
// the project without a timeline; timelineOf and save supply that last step, so a test can first
// send a wrong one or have another user try.
class Export : public BackendTest {};
VIDORA_ON_EACH_BACKEND(Export);

namespace {
struct User {
    std::string name;
    std::string password;
    long long id = 0;
};

User makeUser(ServerProcess& server, const std::string& name) {
    // The password is derived from the name, "Anna" giving "Anna kode", so a test can search for
    // it as plain text later.
    User user{name, name + " kode"};
    json reply = server.action(
        {{"action", "create"}, {"name", name}, {"password", user.password}, {"email", name + "@skole.dk"}});
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. The test therefore runs on after a failed create,
    // with the id 0 if the reply holds no "ID".
    EXPECT_TRUE(reply["success"].get<bool>()) << reply.dump();
    user.id = reply.value("ID", 0LL);
    return user;
}

// Takes the map by value, so callers can pass a braced list and the credentials go into a private
// copy. A "name" or "password" already in the list is overwritten by the user's own.
json as(ServerProcess& server, const User& user, std::map<std::string, std::string> variables) {
    variables["name"] = user.name;
    variables["password"] = user.password;
    return server.action(variables);
}

json uploadAs(ServerProcess& server, const User& user, std::map<std::string, std::string> parameters,
              const std::string& body) {
    parameters["name"] = user.name;
    parameters["password"] = user.password;
    return server.upload(parameters, body);
}

// The IDs the server gave out for one export. The images stand in upload order, which timelineOf
// turns into playing order.
struct OnlineProject {
    long long project = 0, scene = 0, sound = 0;
    std::vector<long long> images;
};

// Sends one request per step and reads the new ID from a differently named object in each reply:
// "project", "scene", "snd" and "img". The images come last because each one names both the
// project and the scene.
OnlineProject exportFrames(ServerProcess& server, const User& user, int frames) {
    OnlineProject made;
    json project = as(server, user, {{"action", "projectnew"}, {"title", "Min film"}, {"format", "ipad"}});
    EXPECT_TRUE(project["success"].get<bool>()) << project.dump();
    made.project = project["project"]["ID"];
    json scene =
        as(server, user,
           {{"action", "scenenew"}, {"projectID", std::to_string(made.project)}, {"title", "Scene 1"}});
    EXPECT_TRUE(scene["success"].get<bool>()) << scene.dump();
    made.scene = scene["scene"]["ID"];
    json sound =
        uploadAs(server, user, {{"action", "soundsave"}, {"catID", "4"}, {"title", "app animation rec"}},
                 TestMedia::wav(1.0, 1));
    EXPECT_TRUE(sound["success"].get<bool>()) << sound.dump();
    made.sound = sound["snd"]["ID"];
    // One JPEG per frame is made up front, so the index i below stays in range for the same count.
    auto jpegs = TestMedia::jpegs(frames);
    for (int i = 0; i < frames; ++i) {
        json image = uploadAs(server, user,
                              {{"action", "imagesave"},
                               {"format", "ipad"},
                               {"projectID", std::to_string(made.project)},
                               {"sceneID", std::to_string(made.scene)}},
                              jpegs[i]);
        EXPECT_TRUE(image["success"].get<bool>()) << image.dump();
        made.images.push_back(image["img"]["ID"]);
    }
    return made;
}

// Builds the timeline text. Each image is repeated in place before the next one starts: images 5
// and 6 with repeat 2 give 5, 5, 6, 6. A sound of 0 means no recording and leaves "snd0" as an
// empty list, while "snd1" gets the same system sound in every timeline.
std::string timelineOf(const std::vector<long long>& images, long long sound, int repeat) {
    json timeline = {{"snd0", json::array()}, {"snd1", json::array()}, {"img", json::array()}};
    if (sound)
        timeline["snd0"].push_back(
            {{"type", "usr_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", sound}});
    timeline["snd1"].push_back({{"type", "sys_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", 7}});
    for (long long id : images)
        for (int i = 0; i < repeat; ++i)
            timeline["img"].push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", id}});
    return timeline.dump();
}

// Sends the user's own id as "userID" even when the project is someone else's, so a refusal in
// that case cannot be blamed on a foreign userID.
json save(ServerProcess& server, const User& user, long long project, const std::string& timeline) {
    return as(server, user,
              {{"action", "projectsave"},
               {"ID", std::to_string(project)},
               {"userID", std::to_string(user.id)},
               {"title", "Min film"},
               {"mixer", "[]"},
               {"timeline", timeline},
               {"format", "ipad"},
               {"public", "0"},
               {"groups", ""}});
}
} // namespace

TEST_P(Export, WholeFlowKeepsTheTimelineAsSent) {
    ServerProcess server(databaseArgs());
    User anna = makeUser(server, "Anna");
    OnlineProject made = exportFrames(server, anna, 10);
    ASSERT_EQ(made.images.size(), 10u);
    EXPECT_GT(made.scene, 0);
    EXPECT_GT(made.sound, 0);
    // With ten images and repeat 2 the "img" list has 20 entries.
    std::string timeline = timelineOf(made.images, made.sound, 2); // 6 frames per second
    json saved = save(server, anna, made.project, timeline);
    ASSERT_TRUE(saved["success"].get<bool>()) << saved.dump();

    json loaded = as(server, anna, {{"action", "projectload"}, {"ID", std::to_string(made.project)}});
    ASSERT_TRUE(loaded["success"].get<bool>()) << loaded.dump();
    // The timeline comes back as a JSON string, not as nested JSON, so this compares text. A
    // server that parsed and rewrote it could change the key order or spacing and fail here.
    EXPECT_EQ(loaded["project"]["timeline"], timeline) << "byte for byte";
    EXPECT_EQ(loaded["project"]["title"], "Min film");
    EXPECT_EQ(loaded["project"]["format"], "ipad");
    EXPECT_EQ(loaded["project"]["mixer"], "[]");

    // 1 frame per second: each frame 12 times, a timeline far beyond 8 KB of form body.
    std::string longTimeline = timelineOf(made.images, made.sound, 217);
    // Ten images times 217 make 2170 entries. Even with a one-digit ID an entry takes 29
    // characters and a comma, about 65,100 in all, so the limit of 60000 is passed whatever the
    // IDs are.
    ASSERT_GT(longTimeline.size(), 60000u);
    ASSERT_TRUE(save(server, anna, made.project, longTimeline)["success"].get<bool>());
    loaded = as(server, anna, {{"action", "projectload"}, {"ID", std::to_string(made.project)}});
    EXPECT_EQ(loaded["project"]["timeline"], longTimeline);
    // Password checks are remembered, not repeated: the log shows no slow request per frame.
    EXPECT_EQ(server.operatorLog().find("Anna kode"), std::string::npos);
}

TEST_P(Export, EveryRequestNeedsTheRightPassword) {
    ServerProcess server(databaseArgs());
    User anna = makeUser(server, "Anna");
    // The copy keeps Anna's real name and id, so the password is the one thing that differs. The
    // other user has a name for which no account was made here.
    User wrong = anna;
    wrong.password = "forkert";
    User nobody{"Ingen", "x", 99};
    for (const User* user : {&wrong, &nobody}) {
        json reply = as(server, *user, {{"action", "projectnew"}, {"title", "x"}, {"format", "ipad"}});
        // get<bool> throws when "success" is missing or no boolean, so a malformed reply fails the
        // test instead of passing as a refusal.
        EXPECT_FALSE(reply["success"].get<bool>()) << user->name;
        EXPECT_FALSE(uploadAs(server, *user, {{"action", "soundsave"}, {"catID", "4"}},
                              TestMedia::wav(0.1))["success"]);
    }
}

// Bo has a valid login and finished work of his own, so the refusals test ownership and not the
// password.
TEST_P(Export, NobodyReachesAnotherUsersWork) {
    ServerProcess server(databaseArgs());
    User anna = makeUser(server, "Anna");
    User bo = makeUser(server, "Bo");
    OnlineProject annas = exportFrames(server, anna, 2);
    OnlineProject bos = exportFrames(server, bo, 1);
    const std::string annaProject = std::to_string(annas.project), annaScene = std::to_string(annas.scene);
    const std::string jpeg = TestMedia::jpegs(1)[0];

    struct Case {
        const char* what;
        json reply;
    };
    // The requests are sent while this array is filled, from top to bottom, and the replies are
    // checked afterwards. The cases mix Bo's own IDs with Anna's to aim at one check at a time:
    // Anna's scene under Bo's project must fail on the scene, and Bo's images saved to Anna's
    // project must fail on the project.
    const Case cases[] = {
        {"scene in Anna's project",
         as(server, bo, {{"action", "scenenew"}, {"projectID", annaProject}, {"title", "x"}})},
        {"image into Anna's scene",
         uploadAs(server, bo, {{"action", "imagesave"}, {"projectID", annaProject}, {"sceneID", annaScene}},
                  jpeg)},
        {"image into Anna's scene under Bo's project",
         uploadAs(
             server, bo,
             {{"action", "imagesave"}, {"projectID", std::to_string(bos.project)}, {"sceneID", annaScene}},
             jpeg)},
        {"save Anna's project", save(server, bo, annas.project, timelineOf(bos.images, 0, 1))},
        {"Bo's timeline with Anna's image", save(server, bo, bos.project, timelineOf(annas.images, 0, 1))},
        {"Bo's timeline with Anna's sound",
         save(server, bo, bos.project, timelineOf(bos.images, annas.sound, 1))},
        {"read Anna's project", as(server, bo, {{"action", "projectload"}, {"ID", annaProject}})},
        {"a userID that is not Bo", as(server, bo,
                                       {{"action", "projectsave"},
                                        {"ID", std::to_string(bos.project)},
                                        {"userID", std::to_string(anna.id)},
                                        {"timeline", timelineOf(bos.images, 0, 1)}})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.reply["success"].get<bool>()) << c.what << ": " << c.reply.dump();

    // exportFrames saves no timeline, so Anna's is still empty unless one of Bo's saves got
    // through.
    json stillAnnas = as(server, anna, {{"action", "projectload"}, {"ID", annaProject}});
    ASSERT_TRUE(stillAnnas["success"].get<bool>());
    EXPECT_EQ(stillAnnas["project"]["timeline"], "") << "Anna's project was not changed";
    // The counterpart to the refusals: Bo's own project, images and sound are accepted, so his
    // saves above did not fail because he cannot save at all.
    EXPECT_TRUE(save(server, bo, bos.project, timelineOf(bos.images, bos.sound, 12))["success"].get<bool>());
}

TEST_P(Export, TakesOnlyFramesOfTheSizeItsFormatNames) {
    ServerProcess server(databaseArgs());
    User anna = makeUser(server, "Anna");
    OnlineProject made = exportFrames(server, anna, 1);
    // Varies the format and the picture while project and scene stay valid, so those cannot cause
    // a refusal.
    auto image = [&](const std::string& format, const std::string& body) {
        return uploadAs(server, anna,
                        {{"action", "imagesave"},
                         {"format", format},
                         {"projectID", std::to_string(made.project)},
                         {"sceneID", std::to_string(made.scene)}},
                        body);
    };
    EXPECT_FALSE(image("ipad", TestMedia::jpegs(1, 2048, 2048)[0])["success"]) << "larger than its format";
    EXPECT_FALSE(image("ipad", TestMedia::jpegs(1, 512, 288)[0])["success"]) << "smaller than its format";
    // The same default picture size is accepted as "ipad" in the next check, so the format name
    // alone makes the difference here.
    EXPECT_FALSE(image("desktop", TestMedia::jpegs(1)[0])["success"]) << "a format of unknown size";
    EXPECT_TRUE(image("ipad", TestMedia::jpegs(1)[0])["success"]);
}

TEST_P(Export, RefusesBadIdsBodiesAndTimelines) {
    // The lower limit also applies to the upload in exportFrames, so the default test picture has
    // to stay below 100000 bytes.
    ServerProcess server(databaseArgs({"--max-frame-bytes", "100000"}));
    User anna = makeUser(server, "Anna");
    OnlineProject made = exportFrames(server, anna, 1);
    const std::string project = std::to_string(made.project), scene = std::to_string(made.scene);
    const std::string jpeg = TestMedia::jpegs(1)[0];
    auto image = [&](const std::string& projectId, const std::string& sceneId, const std::string& body) {
        return uploadAs(server, anna,
                        {{"action", "imagesave"}, {"projectID", projectId}, {"sceneID", sceneId}}, body);
    };
    EXPECT_FALSE(image("0", scene, jpeg)["success"]);
    // Starts with a digit on purpose: a number parser that stops at the first other character
    // would read it as 1.
    EXPECT_FALSE(image("1 OR 1=1", scene, jpeg)["success"]);
    EXPECT_FALSE(image(project, "-1", jpeg)["success"]);
    // Well formed, unlike the IDs before it, but not a scene this test has made.
    EXPECT_FALSE(image(project, "999", jpeg)["success"]);
    EXPECT_FALSE(image(project, scene,
                       "not a picture at all, but long enough to look at it properly"
                       "......................................................")["success"]);
    // Begins as a real JPEG, and the padding alone is 100000 bytes, so the sum exceeds the limit
    // however small the picture is.
    EXPECT_FALSE(image(project, scene, TestMedia::jpegs(1)[0] + std::string(100000, '\0'))["success"]);
    // The parameters are in order here and the body is of the wrong kind; the next check turns
    // that round, with a real WAV and a category that is no number.
    EXPECT_FALSE(uploadAs(server, anna, {{"action", "soundsave"}, {"catID", "4"}}, jpeg)["success"]);
    EXPECT_FALSE(
        uploadAs(server, anna, {{"action", "soundsave"}, {"catID", "x"}}, TestMedia::wav(0.1))["success"]);
    // In turn: no text, valid JSON that is no object, broken JSON, an ID given as a string and an
    // ID with a fraction.
    for (const char* timeline : {"", "[]", "{", "{\"img\":[{\"ID\":\"1\"}]}", "{\"img\":[{\"ID\":1.5}]}"})
        EXPECT_FALSE(save(server, anna, made.project, timeline)["success"]) << timeline;
    // Empty lists are a valid timeline, so the refusals above concern the form and not the lack of
    // frames.
    EXPECT_TRUE(save(server, anna, made.project, "{\"snd0\":[],\"snd1\":[],\"img\":[]}")["success"]);
}
