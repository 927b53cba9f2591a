// "Jeg er lærer" against the real server on each storage backend: the mailed link that makes an
// account a teacher's, the password and the notice that changing an e-mail needs, and the bounds
// on the pupils a teacher makes.
#include "BackendTest.h"
#include "ClassRig.h"
#include "MailProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace ClassRig;
using nlohmann::json;

class TeacherConfirmations : public BackendTest {};
VIDORA_ON_EACH_BACKEND(TeacherConfirmations);

namespace {
// The question mark is escaped because this is a pattern. Its group catches the 64 hex digits
// alone, which is the code that the tests pass on.
const char* kLink = "/vidora/klasser/bekraeft\\?kode=([0-9a-f]{64})";

// The answer is read from the redirect: success and refusal both come back in its "fejl" value, so
// the tests compare the whole Location.
std::string askToTeach(Browser& browser, const std::string& email, const std::string& password = "") {
    auto reply = browser.post("/vidora/klasser/laerer", {{"email", email}, {"password", password}});
    return reply ? reply->get_header_value("Location") : "no reply";
}

// Used as a probe for the teacher role: 303 when the class is made, 404 for an account that is no
// teacher, and 0 when no reply came.
int madeClass(Browser& browser) {
    auto made = browser.post("/vidora/klasser", {{"name", "3.B 2027"}});
    return made ? made->status : 0;
}

std::string resetToken(const MailProgram& mail, const std::string& address) {
    return mail.linkTo(address, "/reset\\.php\\?token=([0-9a-f]{64})");
}
} // namespace

TEST_P(TeacherConfirmations, AnAccountIsATeachersOnlyOnceTheMailedLinkIsOpened) {
    MailProgram mail;
    ServerProcess server(databaseArgs(mail.args()));
    Login anne = makeAccount(server, "Anne");
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anne));

    // An empty password is enough for a first address. Once an address is confirmed, changing it
    // needs the password, as the next test shows.
    EXPECT_EQ(askToTeach(browser, "anne@skole.dk"), "/vidora/klasser?fejl=teacher_mail_sent");
    EXPECT_EQ(madeClass(browser), 404) << "typing an e-mail makes no teacher";
    const std::string code = mail.linkTo("anne@skole.dk", kLink);
    ASSERT_FALSE(code.empty());
    // A plain client without Anne's session, as a program that follows links in mails would be.
    httplib::Client scanner("127.0.0.1", server.port());
    EXPECT_EQ(scanner.Get("/vidora/klasser/bekraeft?kode=" + code)->status, 200);
    EXPECT_EQ(madeClass(browser), 404) << "opening the page (a mail scanner) confirms nothing";
    EXPECT_TRUE(openTeacherLink(server, code));
    EXPECT_FALSE(openTeacherLink(server, code)) << "a link works once";
    EXPECT_EQ(madeClass(browser), 303);

    // A link not opened within a day does nothing.
    Login bo = makeAccount(server, "Bo");
    Browser second(server);
    ASSERT_TRUE(second.logIn(bo));
    EXPECT_EQ(askToTeach(second, "bo@skole.dk"), "/vidora/klasser?fejl=teacher_mail_sent");
    // One second past the day that a link lasts: 86401 seconds.
    server.advanceClock(24 * 3600 + 1);
    EXPECT_FALSE(openTeacherLink(server, mail.linkTo("bo@skole.dk", kLink)));
    // Logged in afresh after the clock has moved, so that the 404 below speaks of the role and not
    // of a session that ran out.
    ASSERT_TRUE(second.logIn(bo));
    EXPECT_EQ(madeClass(second), 404);

    // A teacher from before the links (the role kept by the schema step) goes on without one.
    auto storage = openStorage(server);
    Login carl = makeAccount(server, "Carl");
    // The role is written straight to the storage, so this account becomes a teacher without any
    // mail or link.
    storage->setRole(storage->findUserByName("Carl")->id, "teacher");
    Browser third(server);
    ASSERT_TRUE(third.logIn(carl));
    EXPECT_EQ(madeClass(third), 303);
}

TEST_P(TeacherConfirmations, ChangingTheEmailNeedsThePasswordAndTellsTheOldAddress) {
    MailProgram mail;
    ServerProcess server(databaseArgs(mail.args()));
    Login anne = makeAccount(server, "Anne");
    Browser stolen(server); // a session someone else got hold of
    ASSERT_TRUE(stolen.logIn(anne));
    ASSERT_EQ(askToTeach(stolen, "anne@skole.dk"), "/vidora/klasser?fejl=teacher_mail_sent");
    ASSERT_TRUE(openTeacherLink(server, mail.linkTo("anne@skole.dk", kLink)));
    auto storage = openStorage(server);
    // The id is kept because the test goes on to look the account up while its address changes.
    const long long id = storage->findUserByName("Anne")->id;

    // A missing and a wrong password get the same refusal, and neither may send a mail to the new
    // address.
    for (const std::string& password : {std::string(), std::string("forkert")})
        EXPECT_EQ(askToTeach(stolen, "tyv@ond.dk", password), "/vidora/klasser?fejl=teacher_error_password")
            << "password: '" << password << "'";
    EXPECT_TRUE(mail.mailsTo("tyv@ond.dk").empty());

    // With the password: a link to the new address, and a notice to the old one.
    ASSERT_EQ(askToTeach(stolen, "tyv@ond.dk", anne.password), "/vidora/klasser?fejl=teacher_mail_sent");
    const std::string thiefs = mail.linkTo("tyv@ond.dk", kLink);
    ASSERT_FALSE(thiefs.empty());
    auto told = mail.mailsTo("anne@skole.dk");
    // Two mails in all: the first link that Anne opened, and then the notice, which must name the
    // new address.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told.back().find("tyv@ond.dk"), std::string::npos) << told.back();
    EXPECT_EQ(storage->findUserById(id)->email, "anne@skole.dk") << "nothing changes before the link";

    // The owner takes the account back with a new password: the pending link is void.
    ASSERT_TRUE(server.action({{"action", "forgot"}, {"email", "anne@skole.dk"}})["success"].get<bool>());
    auto reset =
        server.client().Post("/reset.php", httplib::Params{{"token", resetToken(mail, "anne@skole.dk")},
                                                           {"password", "annes nye kode"}});
    ASSERT_TRUE(reset && reset->status == 200);
    // This link is unused and less than a day old, so only the password reset can have made it
    // void.
    EXPECT_FALSE(openTeacherLink(server, thiefs));
    EXPECT_EQ(storage->findUserById(id)->email, "anne@skole.dk");

    // The owner's own change goes through, and the reset mails follow the address.
    Browser owner(server);
    ASSERT_TRUE(owner.logIn(Login{"Anne", "annes nye kode"}));
    ASSERT_EQ(askToTeach(owner, "anne@ny-skole.dk", "annes nye kode"),
              "/vidora/klasser?fejl=teacher_mail_sent");
    ASSERT_TRUE(openTeacherLink(server, mail.linkTo("anne@ny-skole.dk", kLink)));
    // Opening the link is the step that moves the stored address. From here on a forgotten
    // password is mailed to the new one.
    EXPECT_EQ(storage->findUserById(id)->email, "anne@ny-skole.dk");
    ASSERT_TRUE(server.action({{"action", "forgot"}, {"email", "anne@ny-skole.dk"}})["success"].get<bool>());
    EXPECT_FALSE(resetToken(mail, "anne@ny-skole.dk").empty());
}

TEST_P(TeacherConfirmations, ConfirmationMailsAreBoundedPerMailbox) {
    MailProgram mail;
    ServerProcess server(databaseArgs(mail.args()));
    std::vector<Browser> browsers;
    for (const char* name : {"Dan", "Eva"}) {
        Login login = makeAccount(server, name);
        // The new browser is used through back() at once, as growing the vector may move the
        // earlier ones and no reference to them would last.
        browsers.emplace_back(server);
        ASSERT_TRUE(browsers.back().logIn(login));
    }
    // Two accounts asking for one address they do not have, with their own passwords.
    int sent = 0;
    // Four rounds with two accounts make eight requests, and each true comparison adds 1 to the
    // count.
    for (int i = 0; i < 4; ++i)
        for (std::size_t who = 0; who < browsers.size(); ++who)
            sent += askToTeach(browsers[who], "rektor@skole.dk",
                               std::string(who == 0 ? "Dan" : "Eva") + "s hemmelige kode") ==
                    "/vidora/klasser?fejl=teacher_mail_sent";
    // The bound belongs to the mailbox: Dan, Eva and Dan again use it up, while three for each
    // account would have let six through.
    EXPECT_EQ(sent, 3);
    // Counted in the mailbox as well, so a refused request cannot have sent its mail anyway.
    EXPECT_EQ(mail.mailsTo("rektor@skole.dk").size(), 3u);
}

TEST_P(TeacherConfirmations, PupilsAreBoundedPerClassAndPerTeacherEachHour) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string first = teacherWithClass(server, anne, "Anne", "3.A 2027");
    // Gives "made" for the sheet that comes back with status 200, and otherwise the redirect's
    // address, whose "besked" value tells which bound was hit.
    auto add = [&](const std::string& classPath, int pupils) {
        std::string names;
        // The same name on every line: pupils may share a name, and each line counts as one pupil.
        for (int i = 0; i < pupils; ++i)
            names += "Elev\n";
        auto reply = anne.post(classPath + "/elever", {{"names", names}});
        return !reply ? "no reply" : reply->status == 200 ? "made" : reply->get_header_value("Location");
    };
    EXPECT_EQ(add(first, 40), "made");
    EXPECT_EQ(add(first, 20), "made");
    // 40 and 20 fill the class's 60 places, so one more is refused for the class while the hour
    // still has room for 40.
    EXPECT_EQ(add(first, 1), first + "?besked=pupils_error_full");
    auto second = anne.post("/vidora/klasser", {{"name", "3.B 2027"}})->get_header_value("Location");
    EXPECT_EQ(add(second, 40), "made");
    // 60 in the first class and 40 here make 100. This class has 20 places left, so the refusal
    // can only come from the hour's bound.
    EXPECT_EQ(add(second, 1), second + "?besked=pupils_error_hour") << "100 in the hour";
    // One second more than an hour, after which the earlier pupils no longer count.
    server.advanceClock(3601);
    EXPECT_EQ(add(second, 1), "made");
}

TEST_P(TeacherConfirmations, BatchesSentAtOnceShareTheClasssPlaces) {
    // No passwords made ahead: each batch hashes its own, so both are under way together.
    ServerProcess server(databaseArgs({"--pupil-password-stock", "0"}));
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.A 2027");
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "Elev\n";
    std::vector<std::thread> batches;
    std::vector<int> statuses(2);
    // The index is captured by value, so each thread writes its own element of the vector, which
    // needs no lock and must not be resized meanwhile.
    for (int i = 0; i < 2; ++i)
        batches.emplace_back([&, i] {
            // Each thread has a browser of its own and copies only the session and its csrf value,
            // so both requests come from one login without sharing a connection.
            Browser same(server);
            same.session = anne.session;
            same.csrf = anne.csrf;
            auto reply = same.post(classPath + "/elever", {{"names", forty}});
            statuses[i] = reply ? reply->status : 0;
        });
    for (std::thread& batch : batches)
        batch.join();
    // Either batch may win the race, so the statuses are sorted before they are compared.
    std::sort(statuses.begin(), statuses.end());
    // Two batches of 40 would make 80 in a class of 60. The losing one is refused whole, not cut
    // down to the 20 places left.
    EXPECT_EQ(statuses, (std::vector<int>{200, 303})) << "one sheet, one refusal";
    // The storage is asked as well: exactly 40 pupils means that the refused batch left none
    // behind.
    auto storage = openStorage(server);
    EXPECT_EQ(storage->pupilsOf(storage->classesOf(storage->findUserByName("Anne")->id).front().id).size(),
              40u);
}
