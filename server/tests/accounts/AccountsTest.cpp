// "create", "login" and "forgot" against the running server, and the reset link of the mail.
#include "BackendTest.h"
#include "ClassRig.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include "InputRules.h"
#include "Secrets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

class Accounts : public BackendTest {};
VIDORA_ON_EACH_BACKEND(Accounts);

namespace {
// A variable the action does not need is passed as "" and so reaches the server present but empty,
// not absent.
json account(ServerProcess& server, const std::string& action, const std::string& name,
             const std::string& password, const std::string& email) {
    // The login form always sends all four variables.
    return server.action({{"action", action}, {"name", name}, {"password", password}, {"email", email}});
}

// What the app keeps instead of the password: 256 random bits as lowercase hex.
bool isAppKey(const json& value) {
    // regex_match must cover the whole string, so 65 digits or a capital letter fail; the type is
    // checked first because get would throw on a value that is no string.
    return value.is_string() && std::regex_match(value.get<std::string>(), std::regex("[0-9a-f]{64}"));
}

// A cheap action that needs a login: its success shows whether the server accepts this name and
// password, without going through "login" itself.
json projectNew(ServerProcess& server, const std::string& name, const std::string& password) {
    return server.action({{"action", "projectnew"},
                          {"name", name},
                          {"password", password},
                          {"title", "Film"},
                          {"format", "ipad"}});
}
} // namespace

// Creates an account with Danish letters, logs in with the name in another case, then searches
// what the server stored and logged for the secrets it was given or gave out.
TEST_P(Accounts, CreateAndLoginReplyWithTheUserRecord) {
    ServerProcess server(databaseArgs());
    json created = account(server, "create", "Åse Bjørnsen", "hemmelig kode", "aase@skole.dk");
    ASSERT_TRUE(created["success"].get<bool>()) << created.dump();
    EXPECT_GT(created["ID"].get<long long>(), 0);
    EXPECT_EQ(created["name"], "Åse Bjørnsen");
    EXPECT_EQ(created["email"], "aase@skole.dk");
    EXPECT_TRUE(isAppKey(created["password"])) << created.dump();

    // The name is found without regard to case, also for Å and ø, which plain ASCII folding would
    // miss. The email is sent empty, so the one in the reply comes from the stored account.
    json login = account(server, "login", "åse bjørnsen", "hemmelig kode", "");
    ASSERT_TRUE(login["success"].get<bool>()) << login.dump();
    EXPECT_EQ(login["ID"], created["ID"]);
    EXPECT_EQ(login["email"], "aase@skole.dk");
    EXPECT_TRUE(isAppKey(login["password"])) << login.dump();
    EXPECT_NE(login["password"], created["password"]) << "every login is a device of its own";

    // Nothing in the database or the log is the clear password.
    std::string bytes;
    // On PostgreSQL there is no database file in the data directory to search, so the fields of
    // the user's row are joined and searched instead.
    if (onPostgres()) {
        auto user = openStorage(server)->findUserByName("Åse Bjørnsen");
        ASSERT_TRUE(user);
        bytes = user->name + user->email + user->passwordHash;
    } else {
        // With a write-ahead log, fresh rows can still be in the -wal file and not yet in the main
        // one, so both are searched.
        bytes = TestMedia::readFile(server.dataDir() + "/vidora.sqlite") +
                TestMedia::readFile(server.dataDir() + "/vidora.sqlite-wal");
    }
    EXPECT_EQ(bytes.find("hemmelig kode"), std::string::npos);
    EXPECT_EQ(bytes.find(login["password"].get<std::string>()), std::string::npos)
        << "keys are kept as digests";
    // The hash has to be found: this shows that the searched bytes really hold the account,
    // without which the absences above would prove nothing.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
    EXPECT_EQ(server.operatorLog().find("hemmelig"), std::string::npos);
}

// Each refusal carries the language key the app shows. A wrong password and an unknown name give
// the same key, so the reply does not tell which names exist.
TEST_P(Accounts, FailuresNameTheirLanguageKeys) {
    ServerProcess server(databaseArgs());
    ASSERT_TRUE(account(server, "create", "Bo", "kode1", "bo@skole.dk")["success"].get<bool>());
    ASSERT_TRUE(account(server, "create", "åse", "kode2", "aase@skole.dk")["success"].get<bool>());
    struct Case {
        const char* action;
        const char* name;
        const char* password;
        const char* email;
        const char* msg;
    };
    // The cases share one server and run in order. Bo fails twice here, well below the ten
    // failures that lead to "alert_login_toomany". "bo" and "Åse" are taken because "Bo" and "åse"
    // exist: names are compared without case.
    const Case cases[] = {
        {"login", "Bo", "forkert", "", "alert_login_usernotfound"},
        {"login", "Ingen", "kode1", "", "alert_login_usernotfound"},
        {"login", "Bo", "", "", "alert_login_usernotfound"},
        {"create", "Bo", "andet", "bo2@skole.dk", "alert_login_nametaken"},
        {"create", "bo", "andet", "bo2@skole.dk", "alert_login_nametaken"},
        {"create", "Åse", "andet", "aase2@skole.dk", "alert_login_nametaken"},
        {"create", "Ny", "kode", "ingen-snabel-a", "alert_login_send"},
        {"create", "", "kode", "ny@skole.dk", "alert_login_send"},
        {"forgot", "", "", "ukendt@skole.dk", "alert_login_emailnotfound"},
        {"forgot", "Bo", "kode1", "", "alert_login_emailnotfound"},
    };
    for (const Case& c : cases) {
        json reply = account(server, c.action, c.name, c.password, c.email);
        EXPECT_FALSE(reply["success"].get<bool>()) << c.action << " " << c.name;
        EXPECT_EQ(reply.value("msg", ""), c.msg) << c.action << " " << c.name << " " << reply.dump();
        EXPECT_FALSE(reply.contains("password")) << reply.dump();
    }
}

// Pasted into a query, the quote in the name would end the string and make the condition true for
// other rows, so the first login could reach Anna's account with her password. The name must fail
// while unknown, then work as an ordinary name once created.
TEST_P(Accounts, NamesAreTakenLiterallyNotAsSql) {
    ServerProcess server(databaseArgs());
    ASSERT_TRUE(account(server, "create", "Anna", "annas kode", "anna@skole.dk")["success"].get<bool>());
    const std::string tricky = "x' OR '1'='1";
    EXPECT_FALSE(account(server, "login", tricky, "annas kode", "")["success"].get<bool>());
    json made = account(server, "create", tricky, "kode", "x@skole.dk");
    ASSERT_TRUE(made["success"].get<bool>()) << made.dump();
    EXPECT_EQ(made["name"], tricky);
    json login = account(server, "login", tricky, "kode", "");
    ASSERT_TRUE(login["success"].get<bool>());
    EXPECT_EQ(login["ID"], made["ID"]);
    // Anna's account still works after the odd name was stored beside it.
    EXPECT_TRUE(account(server, "login", "Anna", "annas kode", "")["success"].get<bool>());
}

// Ten failures lock an account: the tenth guess still gets the ordinary answer, and the eleventh
// attempt is refused whatever its password.
TEST_P(Accounts, LoginAttemptsAreLimitedPerAccount) {
    ServerProcess server(databaseArgs());
    ASSERT_TRUE(account(server, "create", "Carl", "rigtig", "carl@skole.dk")["success"].get<bool>());
    ASSERT_TRUE(account(server, "create", "Dorte", "rigtig", "dorte@skole.dk")["success"].get<bool>());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(account(server, "login", "Carl", "gæt" + std::to_string(i), "")["msg"],
                  "alert_login_usernotfound");
    json blocked = account(server, "login", "Carl", "rigtig", "");
    EXPECT_FALSE(blocked["success"].get<bool>()) << "even the right password waits";
    EXPECT_EQ(blocked["msg"], "alert_login_toomany");
    EXPECT_TRUE(account(server, "login", "Dorte", "rigtig", "")["success"].get<bool>())
        << "other accounts go on";
    // 901 seconds, one past a quarter of an hour; moving the server's clock saves the test the
    // wait.
    server.advanceClock(15 * 60 + 1);
    EXPECT_TRUE(account(server, "login", "Carl", "rigtig", "")["success"].get<bool>());
}

// Follows one reset link from the mail to the new password: ask for it, read it from the file the
// script wrote, open the page, set the password, then try the link again.
TEST_P(Accounts, ForgotMailsAResetLinkThatSetsANewPassword) {
    // The mail command gets "--" and the recipient as its last arguments and the mail on stdin.
    std::string mailDir =
        std::filesystem::temp_directory_path() / ("vidora-mail-" + std::to_string(getpid()));
    // The process number in the name keeps test programs that run at the same time apart.
    std::filesystem::create_directories(mailDir);
    std::string script = mailDir + "/mail.sh";
    // Without "--" in front of the recipient the script exits before writing, so the checks on the
    // mail would fail. The file is named by recipient alone: a second mail to Eva would overwrite
    // the first.
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = -- ] || exit 3\ncat > \"$(dirname \"$0\")/to-$2.txt\"\n";
    chmod(script.c_str(), 0755);
    ServerProcess server(databaseArgs({"--mail-command", script}));
    ASSERT_TRUE(account(server, "create", "Eva", "gammel", "eva@skole.dk")["success"].get<bool>());

    json forgot = account(server, "forgot", "", "", "eva@skole.dk");
    ASSERT_TRUE(forgot["success"].get<bool>()) << forgot.dump();
    EXPECT_FALSE(forgot.contains("password"));
    // Read straight after the reply, so the test relies on the mail command being done before the
    // server answers "forgot".
    std::string mail = TestMedia::readFile(mailDir + "/to-eva@skole.dk.txt");
    // The text is already in memory; removing the directory before the checks on it leaves nothing
    // behind when one of them fails.
    std::filesystem::remove_all(mailDir);
    EXPECT_NE(mail.find("To: eva@skole.dk"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("gammel"), std::string::npos) << "the password is never mailed";
    std::smatch match;
    ASSERT_TRUE(std::regex_search(mail, match, std::regex("/reset\\.php\\?token=([0-9a-f]{64})"))) << mail;
    std::string token = match[1];

    // Opening the page must not use the token up, since the POST below still needs it.
    auto page = server.client().Get(("/reset.php?token=" + token).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"password\""), std::string::npos);
    auto set = server.client().Post("/reset.php", httplib::Params{{"token", token}, {"password", "ny kode"}});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200) << set->body;
    EXPECT_FALSE(account(server, "login", "Eva", "gammel", "")["success"].get<bool>());
    EXPECT_TRUE(account(server, "login", "Eva", "ny kode", "")["success"].get<bool>());
    // The same token with yet another password: the first POST has spent it.
    auto again =
        server.client().Post("/reset.php", httplib::Params{{"token", token}, {"password", "tredje"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400) << "a link works once";
}

// Without a mail command the operator's log is where the link can be picked up; the test of the
// app keys below gets its reset link that way.
TEST_P(Accounts, ForgotWithoutMailCommandLogsTheLinkForTheOperator) {
    ServerProcess server(databaseArgs());
    ASSERT_TRUE(account(server, "create", "Finn", "kode", "finn@skole.dk")["success"].get<bool>());
    ASSERT_TRUE(account(server, "forgot", "", "", "finn@skole.dk")["success"].get<bool>());
    std::string log = server.operatorLog();
    EXPECT_NE(log.find("finn@skole.dk"), std::string::npos);
    EXPECT_NE(log.find("/reset.php?token="), std::string::npos);
}

namespace {
json loginFrom(int port, const std::string& source, const std::string& name, const std::string& password) {
    return ClassRig::appLoginFrom(port, source, name, password);
}
} // namespace

// Gry gets two keys, one from "create" and one from "login", for two devices. They are tried in
// place of the password, then one is revoked by hand and the other by a password reset.
TEST_P(Accounts, TheDeviceKeepsAnAppKeyThatWorksUntilItIsRevoked) {
    ServerProcess server(databaseArgs());
    json created = account(server, "create", "Gry", "gry kode", "gry@skole.dk");
    ASSERT_TRUE(created["success"].get<bool>()) << created.dump();
    ASSERT_TRUE(account(server, "create", "Hans", "hans kode", "hans@skole.dk")["success"].get<bool>());
    const long long id = created["ID"];
    const std::string tablet = created["password"];
    const std::string phone = account(server, "login", "Gry", "gry kode", "")["password"];

    // Accepted with the name wherever the password is; the password itself still works.
    for (const std::string& password : {tablet, phone, std::string("gry kode")})
        EXPECT_TRUE(projectNew(server, "Gry", password)["success"].get<bool>()) << password;
    EXPECT_TRUE(account(server, "login", "gry", tablet, "")["success"].get<bool>());
    // The key is valid but sent with Hans's name, so the server must look it up under the named
    // account, not among all keys.
    EXPECT_FALSE(projectNew(server, "Hans", tablet)["success"].get<bool>()) << "a key is its account's only";

    // A lost tablet is cut off at once; the other device goes on.
    auto storage = openStorage(server);
    // The test opens the server's own database beside it. The digest is found and the key itself
    // is not, which shows what is stored.
    EXPECT_TRUE(storage->isAppKey(id, Secrets::digest(phone)));
    EXPECT_FALSE(storage->isAppKey(id, phone)) << "only the digest is kept";
    // Revoked directly in the database while the server runs: the very next request with the key
    // has to fail, so a server that remembered accepted keys would not pass.
    EXPECT_TRUE(storage->revokeAppKey(id, Secrets::digest(tablet)));
    EXPECT_FALSE(projectNew(server, "Gry", tablet)["success"].get<bool>());
    EXPECT_TRUE(projectNew(server, "Gry", phone)["success"].get<bool>());

    // A new password from the reset link cuts off every device.
    ASSERT_TRUE(account(server, "forgot", "", "", "gry@skole.dk")["success"].get<bool>());
    std::smatch match;
    // Kept in a variable because the match points into this string: match[1] is still read below,
    // and a temporary would be gone by then.
    const std::string log = server.operatorLog();
    ASSERT_TRUE(std::regex_search(log, match, std::regex("/reset\\.php\\?token=([0-9a-f]{64})"))) << log;
    auto set =
        server.client().Post("/reset.php", httplib::Params{{"token", match[1]}, {"password", "ny kode"}});
    ASSERT_TRUE(set && set->status == 200);
    // Nobody revoked the phone's key by hand, so its refusal comes from the new password.
    EXPECT_FALSE(projectNew(server, "Gry", phone)["success"].get<bool>());
    EXPECT_TRUE(projectNew(server, "Gry", "ny kode")["success"].get<bool>());
}

// No account exists on this server, so the reply alone would be the same for an ordinary unknown
// name. The attempt count is what shows that the input was turned away earlier.
TEST_P(Accounts, InputsPastTheLimitsOfCreateAreRefusedBeforeAnythingIsStored) {
    ServerProcess server(databaseArgs());
    // The long name is a little too long; the huge one, 2 MiB, shows that size alone changes
    // nothing in the answer.
    const std::string longName(65, 'n'), hugeName(2 * 1024 * 1024, 'n');
    struct Case {
        const char* action;
        std::string name;
        std::string password;
    };
    // Tab and newline stand for control characters in a name and in a password. "projectnew" is
    // tried too, because actions other than "login" also take a name and password.
    const Case cases[] = {
        {"login", longName, "kode"},
        {"login", hugeName, "kode"},
        {"login", "Ok\tNy", "kode"},
        {"login", "Ida", "kode\nmere"},
        {"login", "Ida", std::string(257, 'p')},
        {"projectnew", longName, "kode"},
        {"projectnew", hugeName, "kode"},
    };
    auto storage = openStorage(server);
    for (const Case& c : cases) {
        json reply = server.action({{"action", c.action},
                                    {"name", c.name},
                                    {"password", c.password},
                                    {"title", "Film"},
                                    {"format", "ipad"}});
        EXPECT_EQ(reply.value("msg", ""), "alert_login_usernotfound") << c.action << " " << c.name.size();
        // Failures are counted by name and address together; a count above zero under this key
        // would mean that the input had reached the login limit and left a row behind.
        EXPECT_EQ(
            storage->countAttempts(Storage::accountAttemptKey(InputRules::nameKey(c.name), "127.0.0.1"), 0),
            0)
            << c.action << " " << c.name.size() << ": nothing is counted";
    }
}

// Two limits are tried in turn: one for an account at one address, and a ceiling for failures from
// an address as a whole. Dorte, Carl and Eva each show a different side of them.
TEST_P(Accounts, OnePupilsFailedLoginsLeaveTheClassBehindTheSameAddressAlone) {
    ServerProcess server(databaseArgs());
    for (const char* name : {"Carl", "Dorte", "Eva"})
        ASSERT_TRUE(account(server, "create", name, "rigtig", std::string(name) + "@skole.dk")["success"]
                        .get<bool>());
    server.advanceClock(15 * 60 + 1); // nobody's password was verified lately
    // After the clock has moved on, Dorte is the only one with a fresh login; Eva gets none, and
    // the checks after the flood rest on that difference.
    ASSERT_TRUE(account(server, "login", "Dorte", "rigtig", "")["success"].get<bool>());

    // Guesses at one account lock it for this address only.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(account(server, "login", "Carl", "gæt" + std::to_string(i), "")["msg"],
                  "alert_login_usernotfound");
    EXPECT_EQ(account(server, "login", "Carl", "rigtig", "")["msg"], "alert_login_toomany");
    // The lock belongs to the pair of account and address, so Carl gets in from elsewhere with no
    // wait.
    EXPECT_TRUE(loginFrom(server.port(), "127.0.0.2", "Carl", "rigtig")["success"].get<bool>())
        << "another address";

    // A flood of failures past the address's ceiling: accounts in use lately still log in at once.
    std::vector<std::thread> pupils;
    // 4 threads of 30 logins make 120 failures. The names run from ukendt0 to ukendt119 (3 * 30 +
    // 29) without a repeat, so no single account reaches its ten and only the address's total
    // grows.
    for (int t = 0; t < 4; ++t)
        pupils.emplace_back([&, t] {
            // A client for each thread lets the logins overlap; one shared client would send them
            // one after another.
            httplib::Client client(server.baseUrl());
            for (int i = 0; i < 30; ++i)
                client.Post("/scripts/data.php",
                            httplib::Params{{"action", "login"},
                                            {"name", "ukendt" + std::to_string(t * 30 + i)},
                                            {"password", "forkert"}});
        });
    // The checks below need the whole flood counted, so every thread is awaited first.
    for (auto& pupil : pupils)
        pupil.join();
    EXPECT_TRUE(account(server, "login", "Dorte", "rigtig", "")["success"].get<bool>());
    EXPECT_EQ(account(server, "login", "Eva", "rigtig", "").value("msg", ""), "alert_network_error")
        << "not used lately: busy while the flood lasts";
    // An unknown name gets the same answer as Eva with her right password, so the busy reply gives
    // nothing away about who has an account.
    EXPECT_EQ(account(server, "login", "ukendt999", "forkert", "").value("msg", ""), "alert_network_error");
    // Eva's right password works at once from another address: the ceiling holds for the flooded
    // address, not for her account or the whole server.
    EXPECT_TRUE(loginFrom(server.port(), "127.0.0.2", "Eva", "rigtig")["success"].get<bool>());
}
