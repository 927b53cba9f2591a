// The storage backends called directly, each case on SQLite and on PostgreSQL.
#include "BackendTest.h"
#include "InputRules.h"
#include "SchemaMigrations.h"
#include "SqliteStorage.h"
#include "StoredRateLimiter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <stdlib.h>

namespace {
// Descriptors of this process open on files in dir.
int openFilesUnder(const std::string& dir) {
    // Works by reading the symlinks in /proc/self/fd, so it needs Linux. If that directory can't
    // be opened, the iterator starts at its end and the result is 0, the same as when no file is
    // open.
    int n = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // Each read_symlink call sets the error anew, so one descriptor that can't be read is left
        // out without spoiling the next.
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // The slash added to dir keeps a neighbour with a longer name out: /tmp/ab/x does not
        // count for /tmp/a. An rfind from position 0 tests the start of the target only.
        n += !error && target.rfind(dir + "/", 0) == 0 ? 1 : 0;
    }
    return n;
}

std::string tempDir() {
    // mkdtemp replaces the six X characters in place, so it must get the string's own writable
    // buffer. The same string then holds the name of the directory that was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "vidora-storage-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
} // namespace

// googletest builds a new fixture object for each case, so a case starts with its own data
// directory and its own open storage. Ids and times in a case therefore depend only on what that
// case does, except where the base class sets something up.
class StorageTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base class ends only the base's SetUp, not this one. Without this check
        // the storage would be opened for a skipped case; with it, dir_ stays empty and storage_
        // stays null.
        if (IsSkipped()) return;
        dir_ = tempDir();
        storage_ = openStorage(dir_);
    }
    void TearDown() override {
        // The storage goes first, so that nothing is using the directory when it is removed. After
        // a skipped SetUp the reset does nothing and the empty dir_ keeps remove_all from being
        // called. Errors of the removal are dropped: a leftover directory does not fail the case.
        storage_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        BackendTest::TearDown();
    }
    // Valid only once SetUp has opened the storage; between a reset of storage_ and its next
    // assignment there is nothing to refer to.
    Storage& db() { return *storage_; }
    std::string dir_;
    std::unique_ptr<Storage> storage_;
};
VIDORA_ON_EACH_BACKEND(StorageTest);

TEST_P(StorageTest, NamesAreUniqueWithoutCaseAndAddressesMatchWithoutCase) {
    auto first = db().createUser("Åse", "Aase@Skole.dk", "$argon2id$a", 100);
    ASSERT_TRUE(first);
    // Å and å must count as the same letter, which a comparison that folds only ASCII would miss.
    // A taken name gives an empty result, not an exception.
    EXPECT_FALSE(db().createUser("åse", "other@skole.dk", "$argon2id$b", 101)) << "the name is taken";
    // The address differs from the first account's only in case, and the account is still made:
    // addresses may be shared, names may not. That is why the look-up by address returns a list,
    // here in the order the accounts were made.
    auto second = db().createUser("Bo", "aase@skole.dk", "$argon2id$c", 102);
    ASSERT_TRUE(second);
    auto byEmail = db().findUsersByEmail("AASE@SKOLE.DK");
    ASSERT_EQ(byEmail.size(), 2u);
    EXPECT_EQ(byEmail[0].id, *first);
    EXPECT_EQ(byEmail[1].name, "Bo");
    auto byName = db().findUserByName("ÅSE");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->email, "Aase@Skole.dk");
    db().setPasswordHash(*first, "$argon2id$new");
    EXPECT_EQ(db().findUserById(*first)->passwordHash, "$argon2id$new");
    // The quotes belong to the name that is looked for. If they became part of the SQL, the
    // condition would hold for every row and an account would come back.
    EXPECT_FALSE(db().findUserByName("x' OR '1'='1"));
    EXPECT_FALSE(db().findUserById(999));
}

TEST_P(StorageTest, AResetTokenWorksOnceAndOnlyBeforeItExpires) {
    auto user = db().createUser("Bo", "bo@skole.dk", "h", 100);
    // The last argument is the time of expiry. "old" is valid to 2000 and is tried at 2001, while
    // "fresh" is valid to 5000 and tried twice at 4000, so its second refusal can only come from
    // the first use.
    db().addResetToken(*user, "fresh", 5000);
    db().addResetToken(*user, "old", 2000);
    EXPECT_EQ(db().takeResetToken("fresh", 4000), user);
    EXPECT_FALSE(db().takeResetToken("fresh", 4000)) << "used";
    EXPECT_FALSE(db().takeResetToken("old", 2001)) << "expired";
    EXPECT_FALSE(db().takeResetToken("unknown", 0));
}

TEST_P(StorageTest, ProjectsScenesSoundsAndImagesKeepWhatWasStored) {
    auto owner = *db().createUser("Anna", "anna@skole.dk", "h", 100);
    auto other = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    std::int64_t project = db().createProject(owner, "Min film", "ipad", 200);
    // The fields are filled by position, so a new field in the middle of ProjectRecord would shift
    // these values. The timeline of 100000 characters shows that a long text is neither cut nor
    // refused.
    ProjectRecord saved{project, owner, "Ny titel", "ipad", "[1,2]", std::string(100000, 't'), 1, "3b"};
    db().saveProject(saved, 300);
    ProjectRecord stolen = saved;
    stolen.ownerId = other;
    stolen.title = "Stjålet";
    // Same project id, other owner: the save changes nothing and does not throw, so a caller gets
    // no sign of it here. The title read back below is the only evidence.
    db().saveProject(stolen, 301);
    auto loaded = db().findProject(project);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->title, "Ny titel") << "only the owner saves";
    EXPECT_EQ(loaded->timeline.size(), 100000u);
    EXPECT_EQ(loaded->mixer, "[1,2]");
    EXPECT_EQ(loaded->isPublic, 1);
    EXPECT_EQ(loaded->groups, "3b");
    std::int64_t scene = db().createScene(project, "Scene 1");
    EXPECT_EQ(db().findScene(scene)->projectId, project);
    std::int64_t sound = db().createSound(owner, 4, "rec", "s1.wav");
    EXPECT_EQ(db().findSound(sound)->file, "s1.wav");
    std::int64_t image = db().createImage(owner, project, scene, "ipad", "i1.jpg");
    auto found = db().findImage(image);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sceneId, scene);
    EXPECT_EQ(found->ownerId, owner);
    EXPECT_FALSE(db().deleteImage(image, owner + 1)) << "only the owner's image goes";
    EXPECT_TRUE(db().deleteImage(image, owner));
    EXPECT_FALSE(db().findImage(image));
    EXPECT_FALSE(db().deleteImage(image, owner)) << "gone already";
    EXPECT_FALSE(db().findProject(project + 100));
}

TEST_P(StorageTest, AListedSummaryIsKeptForItsTimelineOnlyAndEverySaveForgetsIt) {
    auto owner = *db().createUser("Anna", "anna@skole.dk", "h", 100);
    std::int64_t project = db().createProject(owner, "Min film", "ipad", 200);
    ProjectRecord first{project, owner, "Min film", "ipad", "[]", "timeline 1", 0, ""};
    db().saveProject(first, 300);
    // Returns a copy of the one listing. The lambda returns a value, so it can't use ASSERT, which
    // returns without one; at(0) throws instead of reading past the end if the list is empty.
    auto listed = [&] {
        auto list = db().projectListOf(owner);
        EXPECT_EQ(list.size(), 1u);
        return list.at(0);
    };
    EXPECT_FALSE(listed().summary) << "none kept yet: the list gets the timeline";
    EXPECT_EQ(listed().project.timeline, "timeline 1");

    // The timeline passed along is the one the summary was worked out from. It is kept only if the
    // project still has that timeline, so a slow reader can't attach old figures to a newer film.
    db().keepSummary(project, "timeline 1", ProjectSummary{17, 3, 0.25});
    ProjectListing kept = listed();
    ASSERT_TRUE(kept.summary);
    EXPECT_EQ(kept.summary->firstImage, 17);
    EXPECT_EQ(kept.summary->frames, 3);
    EXPECT_DOUBLE_EQ(kept.summary->seconds, 0.25);
    EXPECT_EQ(kept.project.title, "Min film");
    EXPECT_EQ(kept.project.timeline, "") << "no timeline read with a kept summary";
    EXPECT_EQ(kept.saved, 300);

    struct Save {
        const char* what;
        std::function<void()> save;
    };
    // The records form a chain: the first save stores "timeline 2", and the second replaces it
    // with "timeline 3" on the condition that "timeline 2" is still stored. The saves must run in
    // this order, or the conditional one is refused.
    ProjectRecord second = first;
    second.timeline = "timeline 2";
    ProjectRecord third = second;
    third.timeline = "timeline 3";
    const Save saves[] = {
        {"a save of the app", [&] { db().saveProject(second, 400); }},
        {"an edit of the web version", [&] { ASSERT_TRUE(db().saveProjectIfUnchanged(third, second, 500)); }},
    };
    // Holds the timeline stored before each save. It goes from "timeline 1" to "timeline 2" after
    // the first round and to "timeline 3" after the second, which the check after the loop
    // confirms.
    std::string before = "timeline 1";
    for (const Save& save : saves) {
        db().keepSummary(project, before, ProjectSummary{17, 3, 0.25});
        save.save();
        EXPECT_FALSE(listed().summary) << save.what << " forgets the summary of the timeline before";
        // The same call as before the save, now too late: the stored timeline has moved on, so the
        // summary must be turned away. This is what happens when a list is being summed up while
        // the film is saved.
        db().keepSummary(project, before, ProjectSummary{17, 3, 0.25});
        EXPECT_FALSE(listed().summary) << "a summary of an older timeline is not kept after " << save.what;
        // The text is there to read only because no summary is kept at this point; with one kept,
        // the listing's timeline would be empty.
        before = listed().project.timeline;
    }
    EXPECT_EQ(before, "timeline 3");
    // All three figures are zero, so a backend that took zero to mean "no summary" would fail here
    // and have the timeline read again for every listing.
    db().keepSummary(project, "timeline 3", ProjectSummary{0, 0, 0});
    ASSERT_TRUE(listed().summary);
    EXPECT_EQ(listed().summary->frames, 0) << "an empty film's summary is kept too";
}

// The look-up every web request makes: the session with its account, and the account's list
// version, which the database moves with every change to that account's projects and no other.
TEST_P(StorageTest, ASessionComesWithItsAccountAndAListVersionThatEveryChangeOfItsFilmsMoves) {
    auto anna = *db().createUser("Anna", "anna@skole.dk", "h", 100);
    auto bo = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    // The session ends at 1000, and the arguments after the record are the time now and how many
    // sessions the account may keep. It is found at 200 but not at 1000 itself, so the time of
    // expiry is already too late.
    db().createSession("annas digest", SessionRecord{anna, "csrf", 1000}, 100, 5);
    // Reads the version through the session, as a request does. A missing session gives -1 along
    // with a failed expectation, so the comparisons below can go on without dereferencing an empty
    // result.
    auto version = [&] {
        auto live = db().findSession("annas digest", 200);
        EXPECT_TRUE(live);
        return live ? live->listVersion : -1;
    };
    auto live = db().findSession("annas digest", 200);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->user.id, anna);
    EXPECT_EQ(live->user.name, "Anna");
    EXPECT_EQ(live->session.csrfToken, "csrf");
    EXPECT_FALSE(db().findSession("annas digest", 1000)) << "expired";
    EXPECT_FALSE(db().findSession("another digest", 200));

    std::int64_t project = db().createProject(anna, "Min film", "ipad", 200);
    ProjectRecord saved{project, anna, "Min film", "ipad", "[]", "timeline 1", 0, ""};
    ProjectRecord edited = saved;
    edited.title = "Ny titel";
    // Filled in by one row of the table and used by the next, through a capture by reference.
    // Moving or removing the row that makes this film breaks the row that deletes it.
    std::int64_t bosProject = 0;
    struct Change {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The rows build on each other. The app's save makes the stored project equal to `saved`, so
    // the web edit that expects `saved` goes through; after it the title is "Ny titel", so the
    // next edit expecting `saved` loses. The account's film is deleted last because the rows
    // before it need it.
    const Change changes[] = {
        {"a save of the app", [&] { db().saveProject(saved, 300); }, true},
        {"a summary kept",
         [&] {
             db().keepSummary(project, "timeline 1", ProjectSummary{1, 1, 0.1});
         },
         true},
        {"an edit of the web version", [&] { EXPECT_TRUE(db().saveProjectIfUnchanged(edited, saved, 400)); },
         true},
        {"an edit that lost to another save",
         [&] { EXPECT_FALSE(db().saveProjectIfUnchanged(saved, saved, 500)); }, false},
        {"another account's film made", [&] { bosProject = db().createProject(bo, "Bos film", "ipad", 500); },
         false},
        {"another account's film deleted", [&] { EXPECT_TRUE(db().deleteProject(bosProject, bo)); }, false},
        {"a delete by another account", [&] { EXPECT_FALSE(db().deleteProject(project, bo)); }, false},
        {"a new film", [&] { db().createProject(anna, "Film 2", "ipad", 600); }, true},
        {"the film deleted", [&] { EXPECT_TRUE(db().deleteProject(project, anna)); }, true},
    };
    for (const Change& c : changes) {
        // Read anew for each row, so a row is judged by its own change only. The version has to
        // grow, but by how much is left open, since one change may touch more than one row.
        std::int64_t before = version();
        c.change();
        if (c.moves) {
            EXPECT_GT(version(), before) << c.what;
        } else {
            EXPECT_EQ(version(), before) << c.what;
        }
    }
    db().deleteSession("annas digest");
    EXPECT_FALSE(db().findSession("annas digest", 200)) << "logged out";
}

TEST_P(StorageTest, LogEntriesAreTrimmedToTheNewest) {
    // The number serves as both time and text, so the newest entry is "entry 250". The bounds
    // below allow 120 to 249 entries: a backend may let some extra pile up before it trims, but
    // must never go below the 120 asked for.
    for (int i = 1; i <= 250; ++i)
        db().addLogEntry(LogRecord{i, "10.0.0.1", "entry " + std::to_string(i)}, 120);
    auto entries = db().newestLogEntries(1000);
    ASSERT_GE(entries.size(), 120u);
    EXPECT_LT(entries.size(), 250u);
    EXPECT_EQ(entries.front().message, "entry 250");
}

TEST_P(StorageTest, AttemptsAreCountedPerKeyWithinTheWindow) {
    // Three attempts in 60 seconds. All three are made at 1000, so at 1001 the fourth is refused;
    // at 1061 the window reaches back to 1001 and the three have dropped out of it.
    StoredRateLimiter limiter(db(), 3, 60);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.record("anna", 1000));
    EXPECT_FALSE(limiter.record("anna", 1001)) << "the fourth is over the limit";
    EXPECT_FALSE(limiter.allowed("anna", 1001));
    EXPECT_TRUE(limiter.allowed("bo", 1001)) << "other keys are not affected";
    EXPECT_TRUE(limiter.allowed("anna", 1061)) << "the window has passed";
    limiter.record("anna", 1061);
    limiter.clear("anna");
    EXPECT_TRUE(limiter.allowed("anna", 1061));
}

TEST_P(StorageTest, AppKeysBelongToTheirAccountUntilRevokedAndTheNewestAreKept) {
    auto anna = *db().createUser("Anna", "anna@skole.dk", "h", 100);
    auto bo = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    // All four keys carry the time 100 with a limit of 3, so the time can't tell which is oldest.
    // The order in which they were added must decide, and "anna 0" goes.
    for (int i = 0; i < 4; ++i)
        db().addAppKey(anna, "anna " + std::to_string(i), 100, 3);
    db().addAppKey(bo, "bo", 100, 3);
    EXPECT_FALSE(db().isAppKey(anna, "anna 0")) << "beyond the newest three";
    for (const char* key : {"anna 1", "anna 2", "anna 3"})
        EXPECT_TRUE(db().isAppKey(anna, key)) << key;
    EXPECT_FALSE(db().isAppKey(bo, "anna 1")) << "another account's key";
    // A key is revoked only together with its own account, so this attempt must leave it working;
    // the next line proves it did by revoking it for the right one.
    EXPECT_FALSE(db().revokeAppKey(bo, "anna 1"));
    EXPECT_TRUE(db().revokeAppKey(anna, "anna 1"));
    EXPECT_FALSE(db().isAppKey(anna, "anna 1"));
    // Two are left of the four: "anna 0" fell to the limit and "anna 1" was revoked above.
    EXPECT_EQ(db().revokeAppKeys(anna), 2);
    EXPECT_FALSE(db().isAppKey(anna, "anna 3"));
    EXPECT_TRUE(db().isAppKey(bo, "bo"));
}

TEST_P(StorageTest, AnAccountsFailedLoginsAreForgottenFromEveryAddress) {
    const std::string anna = InputRules::nameKey("Anna");
    for (const char* address : {"10.0.0.1", "10.0.0.2"})
        db().addAttempt(Storage::accountAttemptKey(anna, address), 100, 0);
    // The name starts with the same letters as the one cleared, so a match on the bare beginning
    // of the key would take it too. The "mail:" key ends in the same name but counts something
    // else and must also stay.
    db().addAttempt(Storage::accountAttemptKey(InputRules::nameKey("Annabel"), "10.0.0.1"), 100, 0);
    db().addAttempt("mail:" + anna, 100, 0);
    db().clearAccountAttempts(anna);
    EXPECT_EQ(db().countAttempts(Storage::accountAttemptKey(anna, "10.0.0.2"), 0), 0);
    EXPECT_EQ(db().countAttempts(Storage::accountAttemptKey(InputRules::nameKey("Annabel"), "10.0.0.1"), 0),
              1);
    EXPECT_EQ(db().countAttempts("mail:" + anna, 0), 1);
}

TEST_P(StorageTest, UsingOneResetLinkVoidsEveryOtherOfItsAccount) {
    auto eva = *db().createUser("Eva", "eva@skole.dk", "h", 100);
    auto bo = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    db().addResetToken(eva, "eva old", 5000);
    db().addResetToken(eva, "eva new", 5000);
    db().addResetToken(eva, "eva stale", 1000);
    db().addResetToken(bo, "bo", 5000);
    // Tried first on purpose: if an expired link voided the others, the valid "eva new" on the
    // next line would fail.
    EXPECT_FALSE(db().takeResetToken("eva stale", 2000)) << "an expired link voids nothing";
    EXPECT_EQ(db().takeResetToken("eva new", 2000), eva);
    // This link is valid to 5000, so at 2000 only the use of the newer one can have ended it.
    EXPECT_FALSE(db().takeResetToken("eva old", 2000)) << "an older link of the account is void";
    EXPECT_EQ(db().takeResetToken("bo", 2000), bo) << "another account's link still works";
}

// Whoever held the old password, a device's key or a reset link is out once a new one is set.
TEST_P(StorageTest, ANewPasswordEndsTheAccountsSessionsKeysLinksAndLockAtOnce) {
    auto anna = *db().createUser("Anna", "anna@skole.dk", "old", 100);
    auto bo = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    // Both accounts get one of everything, and all of it lasts to 9000. At 200 nothing has run out
    // by itself, so whatever is gone was ended by the call under test, and the second account
    // shows what must be left alone.
    for (auto [user, name] : {std::pair{anna, "anna"}, std::pair{bo, "bo"}}) {
        db().createSession(std::string(name) + " session", SessionRecord{user, "csrf", 9000}, 100, 5);
        db().addAppKey(user, std::string(name) + " key", 100, 5);
        db().addResetToken(user, std::string(name) + " link", 9000);
        // The callback changes the record in place, and returning true has the change stored.
        db().updateLoginFailures(user, [](LoginFailures& kept) {
            kept = LoginFailures{30, 100, true};
            return true;
        });
    }
    db().setPasswordHash(anna, "new");
    EXPECT_EQ(db().findUserById(anna)->passwordHash, "new");
    EXPECT_FALSE(db().findSession("anna session", 200));
    EXPECT_FALSE(db().isAppKey(anna, "anna key"));
    EXPECT_FALSE(db().takeResetToken("anna link", 200));
    EXPECT_FALSE(db().loginFailures(anna).locked);
    EXPECT_TRUE(db().findSession("bo session", 200)) << "other accounts keep theirs";
    EXPECT_TRUE(db().isAppKey(bo, "bo key"));
    EXPECT_TRUE(db().loginFailures(bo).locked);
    db().endAllLogins(bo);
    EXPECT_FALSE(db().findSession("bo session", 200));
    EXPECT_FALSE(db().isAppKey(bo, "bo key"));
    EXPECT_EQ(db().findUserById(bo)->passwordHash, "h") << "logged out everywhere, the password stays";
}

TEST_P(StorageTest, AnAccountKeepsItsNewestSessionsOnly) {
    auto anna = *db().createUser("Anna", "anna@skole.dk", "h", 100);
    auto bo = *db().createUser("Bo", "bo@skole.dk", "h", 100);
    db().createSession("bo", SessionRecord{bo, "csrf", 1000}, 100, 3);
    // Created at 100 to 104 and valid to 1000 or later, so none has expired at 200. With room for
    // three, sessions 0 and 1 must have given way to 2, 3 and 4.
    for (int i = 0; i < 5; ++i)
        db().createSession("anna " + std::to_string(i), SessionRecord{anna, "csrf", 1000 + i}, 100 + i, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(db().findSession("anna " + std::to_string(i), 200).has_value(), i >= 2) << i;
    EXPECT_TRUE(db().findSession("bo", 200)) << "another account's session is not counted";
}

TEST_P(StorageTest, AnAccountsFailedLoginsChangeOnlyWhenTheChangeSaysSoAndLockedPupilsAreListed) {
    auto teacher = *db().createUser("Anne", "anne@skole.dk", "h", 100);
    auto room = *db().createClass(teacher, "3.B", "k7q", 100);
    // Each pupil is given as a name and a password hash, and the callback supplies the login name
    // for the pupil at that index. The result is in the order of the list, which the two ids below
    // rely on.
    auto pupils = db().createPupils(
        room, {{"Ida", "h"}, {"Noah", "h"}}, [](std::size_t i) { return i == 0 ? "ida k7q" : "noah k7q"; },
        100);
    ASSERT_EQ(pupils.size(), 2u);
    const std::int64_t ida = pupils[0].userId, noah = pupils[1].userId;
    EXPECT_EQ(db().loginFailures(ida).failures, 0) << "none kept yet";
    // Adds one failure to what is stored and returns the record as it then stands. The first call
    // for an account starts from zero failures.
    auto count = [&](std::int64_t user, std::int64_t now, bool lock) {
        return db().updateLoginFailures(user, [&](LoginFailures& kept) {
            ++kept.failures;
            kept.lastFailure = now;
            kept.locked = lock;
            return true;
        });
    };
    count(ida, 100, false);
    LoginFailures kept = count(ida, 150, true);
    EXPECT_EQ(kept.failures, 2);
    EXPECT_EQ(kept.lastFailure, 150);
    EXPECT_TRUE(kept.locked);
    // The callback sets 99 but returns false, so nothing is written. The returned record must be
    // the stored one with 2 failures, not the copy the callback changed.
    LoginFailures unchanged = db().updateLoginFailures(ida, [](LoginFailures& seen) {
        seen.failures = 99;
        return false; // seen, not counted
    });
    EXPECT_EQ(unchanged.failures, 2);
    EXPECT_EQ(db().loginFailures(ida).failures, 2);
    count(noah, 100, false);
    count(teacher, 100, true);
    // The other pupil has a failure but no lock, and the teacher is locked but is not a pupil of
    // the class, so both must be missing from the list.
    EXPECT_EQ(db().lockedPupils(room), std::vector<std::int64_t>{ida}) << "only the class's locked pupils";
    db().clearLoginFailures(ida);
    EXPECT_TRUE(db().lockedPupils(room).empty());
    EXPECT_EQ(db().loginFailures(ida).failures, 0);
    // With the largest possible time as the line, any account counts as idle, so the delete does
    // not depend on when the pupil last logged in. The stored failure must not stand in its way.
    EXPECT_TRUE(db().deleteIdleUser(noah, std::numeric_limits<std::int64_t>::max()))
        << "an account goes with its failures";
}

// A page, a link or a list kept for an id must never reach the next account.
TEST_P(StorageTest, IdsOfDeletedAccountsProjectsSoundsAndImagesAreNeverHandedOutAgain) {
    // This account stays, so the one deleted below has the highest id. That is the case at risk:
    // SQLite, unless told otherwise, gives a new row the highest id present plus one, which would
    // be the deleted id.
    db().createUser("Anne", "anne@skole.dk", "h", 100);
    auto ida = *db().createUser("Ida", "", "h", 100);
    auto project = db().createProject(ida, "Idas film", "ipad", 100);
    auto scene = db().createScene(project, "Scene 1");
    auto sound = db().createSound(ida, 4, "rec", "s.wav");
    auto image = db().createImage(ida, project, scene, "ipad", "i.jpg");
    // Takes the project, the sound and the image along, so the ids of all of them become free at
    // once. The scene's id is not compared below.
    ASSERT_TRUE(db().deleteIdleUser(ida, std::numeric_limits<std::int64_t>::max()));

    auto next = *db().createUser("Ida", "", "h", 200);
    auto nextProject = db().createProject(next, "Ny film", "ipad", 200);
    auto nextScene = db().createScene(nextProject, "Scene 1");
    EXPECT_GT(next, ida);
    EXPECT_GT(nextProject, project);
    EXPECT_GT(db().createSound(next, 4, "rec", "t.wav"), sound);
    EXPECT_GT(db().createImage(next, nextProject, nextScene, "ipad", "j.jpg"), image);
}

TEST_P(StorageTest, OneRenderClaimPerFolderUntilReleasedOrStale) {
    // The arguments are the folder, the time now and the line at or before which an older claim is
    // stale. A line of 0 treats no claim here as stale.
    EXPECT_TRUE(db().claimRender("f1", 1000, 0));
    EXPECT_FALSE(db().claimRender("f1", 1001, 0)) << "being rendered";
    EXPECT_TRUE(db().claimRender("f2", 1001, 0)) << "another folder";
    db().releaseRender("f1");
    EXPECT_TRUE(db().claimRender("f1", 1002, 0));
    // The claim made at 1002 was not released, and the line is 1002 too, so a claim exactly on the
    // line already counts as stale.
    EXPECT_TRUE(db().claimRender("f1", 5000, 1002)) << "a claim of a process that died goes stale";
    db().forgetRenderFolders(5000);
    // This folder was claimed at 1001 and never released, and the stale line is 0, so only the
    // forgetting can have freed it.
    EXPECT_TRUE(db().claimRender("f2", 5001, 0));
}

TEST_P(StorageTest, RenderFolderBytesStayWithinTheLimit) {
    EXPECT_EQ(db().addRenderBytes("f", 600, 1000, 10), 600);
    // A refused addition must leave the total at 600. Otherwise the 400 after it would not land on
    // exactly 1000, which is still allowed.
    EXPECT_FALSE(db().addRenderBytes("f", 500, 1000, 11)) << "would be 1100";
    EXPECT_EQ(db().addRenderBytes("f", 400, 1000, 12), 1000);
    EXPECT_EQ(db().addRenderBytes("f", -300, 1000, 13), 700) << "a smaller replacement frame";
    // The limit also holds for the first addition to a folder, when no total is stored yet.
    EXPECT_FALSE(db().addRenderBytes("g", 1001, 1000, 14));
    // The folder was first added to at 10 and last at 13, and a line of 10 is enough to forget it:
    // age counts from the first addition, not the latest. The count then starts again at 5 instead
    // of 705.
    db().forgetRenderFolders(10);
    EXPECT_EQ(db().addRenderBytes("f", 5, 1000, 20), 5) << "forgotten with its folder";
}

TEST_P(StorageTest, APeriodicTaskIsGivenToOneCallerPerInterval) {
    // With an interval of 600 after 1000, 1599 is too early and 1600 is in time. The refused calls
    // in between do not push the next turn back, and each task name has its own clock.
    EXPECT_TRUE(db().claimTask("sweep", 1000, 600));
    EXPECT_FALSE(db().claimTask("sweep", 1000, 600));
    EXPECT_FALSE(db().claimTask("sweep", 1599, 600));
    EXPECT_TRUE(db().claimTask("other", 1599, 600));
    EXPECT_TRUE(db().claimTask("sweep", 1600, 600));
}

TEST_P(StorageTest, AnIdleAccountGoesWithEverythingItOwnsAndNothingElse) {
    // With the line at 1000, only the first account is idle: the second was made at 100 but logged
    // in at 2000, and the third was made at 3000 and has never logged in, so its creation counts
    // instead.
    auto idle = *db().createUser("Gammel", "g@skole.dk", "h", 100);
    auto active = *db().createUser("Aktiv", "a@skole.dk", "h", 100);
    auto fresh = *db().createUser("Ny", "n@skole.dk", "h", 3000);
    db().noteLogin(active, 2000);
    std::int64_t project = db().createProject(idle, "Min film", "ipad", 100);
    std::int64_t scene = db().createScene(project, "Scene 1");
    std::int64_t sound = db().createSound(idle, 4, "rec", "s1.wav");
    std::int64_t image = db().createImage(idle, project, scene, "ipad", "i1.jpg");
    std::int64_t kept = db().createProject(active, "Bos film", "ipad", 100);
    db().addResetToken(idle, "token", 9000);
    for (const char* address : {"10.0.0.1", "10.0.0.2"})
        db().addAttempt(Storage::accountAttemptKey(InputRules::nameKey("Gammel"), address), 150, 0);
    const std::string otherName = Storage::accountAttemptKey(InputRules::nameKey("Gammelby"), "10.0.0.1");
    db().addAttempt(otherName, 150, 0);
    db().addAppKey(idle, "idle key", 100, 20);
    db().addAppKey(active, "active key", 100, 20);

    EXPECT_EQ(db().idleUsers(1000, 10), std::vector<std::int64_t>{idle})
        << "a login or a later creation counts";
    // The line is passed again and checked at the delete itself, because an account may log in
    // between being listed and being deleted. The result carries the file names, which can no
    // longer be looked up once the rows are gone.
    auto removed = db().deleteIdleUser(idle, 1000);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->imageFiles, std::vector<std::string>{"i1.jpg"});
    EXPECT_EQ(removed->soundFiles, std::vector<std::string>{"s1.wav"});
    EXPECT_FALSE(db().findUserById(idle));
    EXPECT_FALSE(db().findProject(project));
    EXPECT_FALSE(db().findScene(scene));
    EXPECT_FALSE(db().findSound(sound));
    EXPECT_FALSE(db().findImage(image));
    // Asked at time 0, long before the token's expiry at 9000, so a refusal can only mean that the
    // token was deleted.
    EXPECT_FALSE(db().takeResetToken("token", 0));
    for (const char* address : {"10.0.0.1", "10.0.0.2"})
        EXPECT_EQ(db().countAttempts(Storage::accountAttemptKey(InputRules::nameKey("Gammel"), address), 0),
                  0);
    EXPECT_EQ(db().countAttempts(otherName, 0), 1) << "another name that begins alike";
    EXPECT_FALSE(db().isAppKey(idle, "idle key"));
    EXPECT_TRUE(db().isAppKey(active, "active key"));
    EXPECT_FALSE(db().deleteIdleUser(idle, 1000)) << "already gone";
    EXPECT_FALSE(db().deleteIdleUser(active, 1000)) << "logged in since the line was drawn";
    EXPECT_TRUE(db().findProject(kept));
    EXPECT_TRUE(db().findUserById(fresh));
    EXPECT_EQ(db().idleUsers(5000, 10), (std::vector<std::int64_t>{active, fresh})) << "oldest login first";
}

TEST_P(StorageTest, ReopeningKeepsTheRecordsAndTheSchemaVersion) {
    auto user = db().createUser("Anna", "anna@skole.dk", "h", 100);
    // The first storage is closed before the second opens the same data, so what is found
    // afterwards has to come from what was stored, not from memory.
    storage_.reset();
    storage_ = openStorage(dir_);
    EXPECT_EQ(db().findUserByName("anna")->id, *user);
}

// A data folder from before the schema was versioned is brought up to date in place.
TEST(SqliteSchema, AnUnversionedFileIsMigratedKeepingItsUsers) {
    std::string dir = tempDir();
    std::string path = dir + "/vidora.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Runs only the first step's SQL and writes no schema_version table, which is how a file
    // without a version looks.
    ASSERT_EQ(sqlite3_exec(raw, SchemaMigrations::all().front().sqlite, nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO users(name, name_key, email, password_hash, created, last_login) "
                           "VALUES('Gammel', 'gammel', 'g@skole.dk', 'h', 1, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    {
        SqliteStorage storage(path);
        EXPECT_TRUE(storage.findUserByName("gammel"));
        EXPECT_TRUE(storage.claimTask("sweep", 1, 1)) << "the tables of version 2 are there";
    }
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Puts the file far ahead of the steps this server knows. The statement works only because
    // opening the storage above created the version table.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE schema_version SET version = 999", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // A constructor that throws does not get its own destructor run, so the database handle must
    // be closed on the way out. The count of open descriptors below is what notices a leak.
    EXPECT_THROW(SqliteStorage storage(path), StorageError) << "a newer server's file is left alone";
    EXPECT_EQ(openFilesUnder(dir), 0) << "the refused file is closed again";
    std::filesystem::remove_all(dir);
}

TEST_P(StorageTest, ATeachersLinkConfirmsOnceAndOnlyTheAccountAsItWasAsked) {
    // Each case: an account asks for a link at 1000 (valid until 2000); something happens; the
    // link is opened at `openedAt`.
    struct Case {
        // `meanwhile` gets the id of the account that asked, and `teacher` says whether opening
        // the link should make it one.
        const char* what;
        std::function<void(std::int64_t user)> meanwhile;
        std::int64_t openedAt;
        bool teacher;
    };
    const Case cases[] = {
        {"opened in time", [](std::int64_t) {}, 1500, true},
        {"opened too late", [](std::int64_t) {}, 2001, false},
        {"a new password since", [&](std::int64_t user) { db().setPasswordHash(user, "$argon2id$new"); },
         1500, false},
        {"a pupil's account", [&](std::int64_t user) { db().setRole(user, "pupil"); }, 1500, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one storage and names must be unique, so each case gets a numbered name
        // and, from it, its own digest and address.
        const std::string name = "Lærer" + std::to_string(++n);
        auto user = db().createUser(name, name + "@skole.dk", "$argon2id$old", 900);
        ASSERT_TRUE(user);
        // The fields are the link's digest, the account, the address to take over, the password
        // hash at the time of asking, and the times of asking and expiry. A different hash at
        // opening means the password has changed, and the link is refused.
        db().addTeacherConfirmation({"digest" + name, *user, "ny@skole.dk", "$argon2id$old", 1000, 2000});
        c.meanwhile(*user);
        EXPECT_EQ(db().confirmTeacher("digest" + name, c.openedAt).has_value(), c.teacher);
        EXPECT_EQ(db().roleOf(*user) == "teacher", c.teacher);
        // The new address is taken over only together with the role; a refused link leaves the
        // account's old address as it was.
        EXPECT_EQ(db().findUserById(*user)->email, c.teacher ? "ny@skole.dk" : name + "@skole.dk");
        EXPECT_FALSE(db().confirmTeacher("digest" + name, c.openedAt)) << "a link works once";
    }

    // A newer link replaces the account's older one; an account made after a link (with the id
    // of a deleted one, as SQLite may give it) is not the one that asked.
    auto anne = db().createUser("Anne", "anne@skole.dk", "h", 900);
    db().addTeacherConfirmation({"first", *anne, "a@skole.dk", "h", 1000, 2000});
    db().addTeacherConfirmation({"second", *anne, "b@skole.dk", "h", 1001, 2001});
    EXPECT_FALSE(db().confirmTeacher("first", 1500));
    // No account has this id yet. The next one made gets it, at 1200, while the link was asked for
    // at 1000. The hash is "h" in both and the link is valid at 1500, so only the account's time
    // of creation can tell them apart.
    db().addTeacherConfirmation({"before", *anne + 1, "c@skole.dk", "h", 1000, 2000});
    auto later = db().createUser("Senere", "senere@skole.dk", "h", 1200);
    // Checks the guess about the next id. If ids stopped being consecutive, the refusal below
    // would pass without testing anything.
    ASSERT_EQ(*later, *anne + 1);
    EXPECT_FALSE(db().confirmTeacher("before", 1500));
    EXPECT_EQ(db().confirmTeacher("second", 1500), anne);
    EXPECT_EQ(db().findUserById(*anne)->email, "b@skole.dk");
}

TEST_P(StorageTest, PupilsMadeAreCountedPerTeacherWithinTheirHour) {
    db().notePupilsMade(7, 40, 1000);
    db().notePupilsMade(7, 30, 2000);
    db().notePupilsMade(8, 5, 2000);
    // A line of 999 takes in both entries, 40 + 30 = 70. A line of 1000 leaves out the one made at
    // exactly 1000.
    EXPECT_EQ(db().pupilsMadeSince(7, 999), 70);
    EXPECT_EQ(db().pupilsMadeSince(7, 1000), 30) << "the window starts after the line";
    EXPECT_EQ(db().pupilsMadeSince(8, 0), 5);
    // A day before this time is 1001, so the entry at 1000 is dropped and those at 2000 stay. The
    // note is for teacher 8 but also clears teacher 7's old entry, which leaves 30.
    db().notePupilsMade(8, 1, 1000 + 86400 + 1); // a day later: the oldest are forgotten
    EXPECT_EQ(db().pupilsMadeSince(7, 0), 30);
}

// A teacher of a server from before confirmation links stays a teacher, with no link.
TEST(SqliteSchema, TeachersOfAnOlderFileStayTeachers) {
    std::string dir = tempDir();
    std::string path = dir + "/vidora.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE schema_version (version INTEGER NOT NULL)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    for (const SchemaMigration& step : SchemaMigrations::all()) {
        // Stops after step 8 and counts on the steps being listed in rising order of version. The
        // file's version has to be written by hand here, as the storage that normally applies the
        // steps is not yet involved.
        if (step.version > 8) break;
        ASSERT_EQ(sqlite3_exec(raw, step.sqlite, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO schema_version VALUES(8);"
                           "INSERT INTO users(id, name, name_key, email, password_hash, created, last_login) "
                           "VALUES(5, 'Anne', 'anne', 'anne@skole.dk', 'h', 1, 1);"
                           "INSERT INTO account_roles VALUES(5, 'teacher');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    {
        SqliteStorage storage(path);
        EXPECT_EQ(storage.roleOf(5), "teacher");
        EXPECT_EQ(storage.pupilsMadeSince(5, 0), 0) << "the tables of the step are there";
    }
    std::filesystem::remove_all(dir);
}

// A file of the schema before ids were kept from reuse: every row keeps its id, the list version
// still moves, references are still enforced, and a deleted account's id is not handed out again.
TEST(SqliteSchema, AFileFromBeforeIdsWereKeptGetsThemKeptWithEveryRowAndId) {
    std::string dir = tempDir();
    std::string path = dir + "/vidora.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    for (const SchemaMigration& step : SchemaMigrations::all()) {
        if (step.version > 8) break;
        ASSERT_EQ(sqlite3_exec(raw, step.sqlite, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // The ids have gaps and the rows refer to each other: account 9 owns project 12, which holds
    // scene 4, and image 30 points to all three. Rows that were renumbered or lost their
    // references in a rebuild of the tables would show up below.
    ASSERT_EQ(
        sqlite3_exec(
            raw,
            "CREATE TABLE schema_version (version INTEGER NOT NULL);"
            "INSERT INTO schema_version VALUES(8);"
            "INSERT INTO users(id, name, name_key, email, password_hash, created, last_login) "
            "VALUES(3, 'Anne', 'anne', 'a@skole.dk', 'h', 1, 1), (9, 'Ida', 'ida', '', 'h', 1, 1);"
            "INSERT INTO projects(id, owner_id, title, format, created) VALUES(12, 9, 'Drage', 'ipad', 1);"
            "INSERT INTO scenes(id, project_id, title) VALUES(4, 12, 'Scene 1');"
            "INSERT INTO sounds(id, owner_id, category, title, file) VALUES(20, 9, 4, 'rec', 's.wav');"
            "INSERT INTO images(id, owner_id, project_id, scene_id, format, file) "
            "VALUES(30, 9, 12, 4, 'ipad', 'i.jpg');",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    {
        SqliteStorage storage(path);
        EXPECT_EQ(storage.findUserById(3)->name, "Anne");
        EXPECT_EQ(storage.findUserById(9)->name, "Ida");
        EXPECT_EQ(storage.findProject(12)->ownerId, 9);
        EXPECT_EQ(storage.findSound(20)->file, "s.wav");
        EXPECT_EQ(storage.findImage(30)->projectId, 12);
        // No account has the id 77. If the migration switched the enforcing of references off and
        // left it off, this project would be stored without an owner.
        EXPECT_THROW(storage.createProject(77, "Ingen ejer", "ipad", 2), StorageError)
            << "references are enforced again";
        storage.createSession("ida", SessionRecord{9, "csrf", 1000}, 1, 5);
        const std::int64_t before = storage.findSession("ida", 2)->listVersion;
        storage.createProject(9, "Endnu en", "ipad", 2);
        // One new film must move the version by exactly one. A trigger lost in the migration would
        // leave it unmoved, and a doubled one would move it by two.
        EXPECT_EQ(storage.findSession("ida", 2)->listVersion, before + 1) << "the list version still moves";
        ASSERT_TRUE(storage.deleteIdleUser(9, std::numeric_limits<std::int64_t>::max()));
        // Only account 3 is left, so without the memory of used ids the new account would get 4.
        // It must go past 9, the highest id the old file held.
        EXPECT_GT(*storage.createUser("Ida", "", "h", 3), 9);
        // Project 12 came from the old file and the one made above followed it as 13. Both went
        // with their owner, and still neither id may come back.
        EXPECT_GT(storage.createProject(3, "Ny", "ipad", 3), 13);
    }
    std::filesystem::remove_all(dir);
}
