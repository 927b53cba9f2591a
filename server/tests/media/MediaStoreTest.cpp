// What every media store promises, on the folder store and on the PostgreSQL store: whole
// objects or none, a reader never seeing a mix of two writes, a missing object told as missing,
// a full disk or database failing the write and keeping what was there, and names made by two
// processes at once never meeting.
#include "FolderMediaStore.h"
#include "PostgresMediaStore.h"
#include "PostgresRig.h"
#include "ServerConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Write = MediaStore::Write;
using Outcome = MediaStore::Outcome;

namespace {
// The value at i is seed plus i * 7 modulo 251, so the pattern repeats every 251 bytes: from 'a'
// (97) it runs 97, 104, 111, and i = 36 gives 252 % 251 = 1, thus 98. Neighbouring bytes differ,
// so a piece lost, doubled or put in the wrong place shows in a plain comparison unless it shifts
// the rest by a multiple of 251.
std::string bytes(std::size_t size, char seed) {
    std::string made(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        made[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
    return made;
}

// mkdtemp writes the real name over the X's, so the pattern has to be a string of our own that it
// may change, and that same string is the result. The folder is made with mode 0700, which matters
// to the full-disk test, where another user must reach into it.
std::string tempFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

// Each test runs once per backend, on a store made for it alone in SetUp, so tests may use the
// same keys.
class MediaStoreContract : public ::testing::TestWithParam<std::string> {
protected:
    // A skip leaves store_ null and database_ empty, and gtest still calls TearDown, which
    // therefore has to cope with both.
    void SetUp() override {
        work_ = tempFolder("vidora-media-test");
        if (GetParam() == "database") {
            if (!PostgresRig::adminUrl()) GTEST_SKIP() << PostgresRig::kMissing;
            database_ = PostgresRig::createDatabase();
        }
        store_ = open();
    }
    void TearDown() override {
        // The store goes first, closing what it holds, because PostgreSQL refuses a plain drop of
        // a database that still has sessions.
        store_.reset();
        if (!database_.empty()) PostgresRig::dropDatabase(database_);
        fs::remove_all(work_);
    }
    // Another handle on the same store, as another process opens it.
    std::unique_ptr<MediaStore> open() {
        if (GetParam() == "database")
            return std::make_unique<PostgresMediaStore>(PostgresRig::databaseUrl(database_), 4);
        return std::make_unique<FolderMediaStore>(work_ + "/store");
    }
    // Valid once SetUp has passed its skip; gtest does not run the test body otherwise.
    MediaStore& store() { return *store_; }

    // The folder store lives in a subfolder of this one, so local files the tests put here lie
    // beside the store and not in it.
    std::string work_;
    // Empty for the folder store, which TearDown reads as nothing to drop.
    std::string database_;
    std::unique_ptr<MediaStore> store_;
};
// The parameter is also the end of the test's name, such as "/folder", so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, MediaStoreContract, ::testing::Values("folder", "database"),
                         [](const auto& backend) { return backend.param; });
} // namespace

TEST_P(MediaStoreContract, ObjectsOfEverySizeComeBackWholeAndInPieces) {
    const std::size_t piece = MediaStore::kPieceBytes;
    // The sizes sit on both sides of a piece boundary: empty, one byte, one short of a piece,
    // exactly one, one over, and nine pieces with 7 bytes left.
    for (std::size_t size : {std::size_t(0), std::size_t(1), piece - 1, piece, piece + 1, 9 * piece + 7}) {
        SCOPED_TRACE(size);
        const std::string key = "media/images/" + std::to_string(size) + ".jpg", body = bytes(size, 'a');
        std::string error;
        ASSERT_EQ(store().put(key, body, Write::replace, error), Outcome::stored) << error;
        EXPECT_EQ(store().size(key), size);
        // read() gives an optional, so the object of size 0 must come back as an empty body; an
        // absent one would not compare equal.
        EXPECT_EQ(store().read(key), body);
        // Read back at odd offsets and lengths, as a client's ranges ask.
        auto reader = store().open(key);
        ASSERT_TRUE(reader);
        std::string pieced;
        char buffer[70001];
        // Each read starts where the collected bytes end, so a short read is simply continued.
        // Zero ends the loop at the end of the object, and a negative result ends it too, leaving
        // pieced too short for the comparison below.
        for (long long got = 0; (got = reader->read(pieced.size(), buffer, sizeof buffer)) > 0;)
            pieced.append(buffer, static_cast<std::size_t>(got));
        EXPECT_EQ(pieced, body);

        // A file of this machine goes in and out by pieces.
        const std::string local = work_ + "/in.bin", back = work_ + "/out.bin";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before putFile reads it.
        std::ofstream(local, std::ios::binary) << body;
        // The key is the same in every round, so each round after the first also replaces a
        // shorter film with a longer one.
        ASSERT_EQ(store().putFile("render/f/film.mp4", local, Write::replace, error), Outcome::stored)
            << error;
        ASSERT_TRUE(store().fetch("render/f/film.mp4", back, error)) << error;
        std::ifstream in(back, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
    }
}

TEST_P(MediaStoreContract, AMissingObjectIsToldAsMissing) {
    std::string error;
    EXPECT_FALSE(store().open("media/images/none.jpg"));
    EXPECT_FALSE(store().size("media/images/none.jpg"));
    EXPECT_FALSE(store().read("media/images/none.jpg"));
    EXPECT_TRUE(store().remove("media/images/none.jpg")) << "gone is gone";
    EXPECT_FALSE(store().fetch("media/images/none.jpg", work_ + "/x", error));
    // A failed fetch must not leave an empty target file that a caller could take for the object.
    EXPECT_FALSE(fs::exists(work_ + "/x"));
    EXPECT_TRUE(store().list("render/none/").empty());
    // Keys that could leave the store are refused as keys, never looked for.
    for (const char* bad : {"../x", "/etc/passwd", "media//x", "media/.part-1", "", "media/x y"}) {
        EXPECT_FALSE(MediaStore::isKey(bad)) << bad;
        // put() has to refuse these keys by itself, and with failed, not with taken or full.
        EXPECT_EQ(store().put(bad, "x", Write::replace, error), Outcome::failed) << bad;
    }
}

TEST_P(MediaStoreContract, FoldersAreListedAndRemovedWhole) {
    std::string error;
    // The keys are chosen to catch a careless prefix match: "render/ab" begins like "render/a",
    // and "renderjobs/t" begins with "render" but is not below "render/".
    for (const char* key : {"render/a/created", "render/a/frames/1.jpg", "render/a/frames/2.jpg",
                            "render/ab/created", "render/b/created", "renderjobs/t"})
        ASSERT_EQ(store().put(key, key, Write::replace, error), Outcome::stored) << error;
    // Names are compared sorted, so a backend may list them in whatever order it likes.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    // A listing goes one level deep and names each child once: the three objects below render/a/
    // give a single "a", and renderjobs does not appear.
    EXPECT_EQ(sorted(store().list("render/")), (std::vector<std::string>{"a", "ab", "b"}));
    EXPECT_EQ(sorted(store().list("render/a/")), (std::vector<std::string>{"created", "frames"}));
    // The count is of objects, at any depth: created, frames/1.jpg and frames/2.jpg make 3, while
    // the frames folder itself adds nothing.
    EXPECT_EQ(store().removeAll("render/a/"), 3);
    EXPECT_FALSE(store().exists("render/a/frames/1.jpg"));
    EXPECT_TRUE(store().exists("render/ab/created")) << "a folder whose name begins the same stays";
    EXPECT_EQ(sorted(store().list("render/")), (std::vector<std::string>{"ab", "b"}));
}

TEST_P(MediaStoreContract, ANewNameIsNeverTakenTwice) {
    std::string error;
    ASSERT_EQ(store().put("media/sounds/x.wav", "first", Write::create, error), Outcome::stored);
    EXPECT_EQ(store().put("media/sounds/x.wav", "second", Write::create, error), Outcome::taken);
    EXPECT_EQ(store().read("media/sounds/x.wav"), "first");

    // Two handles (two processes' connections) creating one name at the same moment: one wins
    // whole, the other is told.
    auto other = open();
    // The outcome of a race depends on timing, so it is run 20 times, each on a name not used
    // before.
    for (int round = 0; round < 20; ++round) {
        const std::string key = "media/images/race" + std::to_string(round) + ".jpg";
        // Both bodies are longer than one piece and differ at every byte, so an object put
        // together from both writers would match neither.
        const std::string a = bytes(MediaStore::kPieceBytes + 5, 'a'),
                          b = bytes(MediaStore::kPieceBytes + 5, 'b');
        Outcome first{}, second{};
        std::thread racer([&] {
            std::string e;
            second = other->put(key, b, Write::create, e);
        });
        // Each thread has its own error string; the shared one would be written from both at once.
        std::string e;
        first = store().put(key, a, Write::create, e);
        // The join comes before any assertion: it makes second safe to read, and an ASSERT that
        // returned with the thread still joinable would end the whole test program.
        racer.join();
        // The two comparisons count as 0 or 1, so a sum of 1 means exactly one winner; 2 would be
        // an overwritten name, 0 a name nobody got.
        ASSERT_EQ((first == Outcome::stored) + (second == Outcome::stored), 1) << round;
        EXPECT_EQ(store().read(key), first == Outcome::stored ? a : b);
    }
}

TEST_P(MediaStoreContract, NamesMadeByTwoProcessesAtOnceNeverMeet) {
    constexpr int kEach = 150;
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    std::vector<pid_t> children;
    for (char writer : {'a', 'b'}) {
        // The child leaves through _exit on each of its paths, so it runs no destructors and no
        // TearDown: the parent's store and test database stay untouched, and gtest does not report
        // twice.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipes[0]);
            auto own = open(); // each process its own store, connections and all
            for (int i = 0; i < kEach; ++i) {
                std::string error;
                // The body is the writer's letter a hundred times, which lets the parent tell
                // whose object a name really holds.
                std::string name = own->putNew("media/images/", ".jpg", std::string(100, writer), error);
                // One line per object: the name, the writer's letter, a newline. Writer 'a'
                // failing to store sends "!a".
                name = (name.empty() ? std::string("!") : name) + writer + "\n";
                // Both children share the pipe. A single write of a short line is atomic on a pipe
                // (up to PIPE_BUF), so their lines do not mix; building the line in several writes
                // would lose that.
                if (::write(pipes[1], name.data(), name.size()) != static_cast<ssize_t>(name.size()))
                    ::_exit(2);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(pipes[1]);
    // The parent has closed its own write end by now, so read() returns 0 once both children are
    // gone; with it open the loop would wait forever. The pipe is emptied before waitpid, since a
    // child blocked on a full pipe would not exit.
    std::string lines;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;)
        lines.append(buffer, static_cast<std::size_t>(n));
    ::close(pipes[0]);
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> names;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        ASSERT_NE(line[0], '!') << "a write failed";
        // Takes off the writer's letter, which line.back() still gives below.
        const std::string name = line.substr(0, line.size() - 1);
        EXPECT_TRUE(names.insert(name).second) << name << " made twice";
        EXPECT_EQ(store().read("media/images/" + name), std::string(100, line.back())) << "each kept its own";
    }
    // A name made twice would leave the set short of 300.
    EXPECT_EQ(names.size(), 2u * kEach);
}

TEST_P(MediaStoreContract, AReaderDuringWritesSeesOneWholeObjectOrNone) {
    // Objects of several pieces (a film), replaced over and over while another handle reads.
    const std::size_t size = 3 * MediaStore::kPieceBytes + 11;
    std::string error;
    ASSERT_EQ(store().put("render/f/film.mp4", std::string(size, 'a'), Write::replace, error),
              Outcome::stored);
    auto reader = open();
    std::atomic<bool> done{false};
    // Every body is one letter repeated, so a mix of two writes shows as a second letter in it.
    std::thread writer([&] {
        std::string e;
        for (int i = 0; i < 40; ++i)
            store().put("render/f/film.mp4", std::string(size, i % 2 ? 'b' : 'a'), Write::replace, e);
        done = true;
    });
    int whole = 0;
    while (!done) {
        // The reads go through a second handle, as another process would make them.
        auto body = reader->read("render/f/film.mp4");
        if (!body) continue; // replaced under a reader of the database store: told, never mixed
        ASSERT_EQ(body->size(), size) << "never a shortened object";
        ASSERT_EQ(body->find_first_not_of((*body)[0]), std::string::npos) << "never pieces of two writes";
        ++whole;
    }
    writer.join();
    // The last round is i = 39, an odd number, so the film must end as all 'b'.
    EXPECT_EQ(reader->read("render/f/film.mp4"), std::string(size, 'b')) << whole << " whole reads meanwhile";
    // Small objects (frames) are read in one snapshot: every read during writes succeeds.
    ASSERT_EQ(store().put("media/images/f.jpg", std::string(1000, 'a'), Write::replace, error),
              Outcome::stored);
    // Set back after the first writer has been joined and before the next one starts, so the loop
    // below cannot end on the old value.
    done = false;
    std::thread small([&] {
        std::string e;
        for (int i = 0; i < 200; ++i)
            store().put("media/images/f.jpg", std::string(1000, i % 2 ? 'b' : 'a'), Write::replace, e);
        done = true;
    });
    while (!done) {
        auto body = reader->read("media/images/f.jpg");
        ASSERT_TRUE(body) << "a frame is always there while it is replaced";
        ASSERT_EQ(*body, std::string(1000, (*body)[0]));
    }
    small.join();
}

TEST_P(MediaStoreContract, AWriteThatDiesHalfWayLeavesNothingBehind) {
    // A process killed while it writes a film: afterwards the key holds the old film whole
    // and no piece of the new one shows.
    const std::size_t size = 64 * MediaStore::kPieceBytes;
    const std::string local = work_ + "/film.mp4";
    std::ofstream(local, std::ios::binary) << std::string(size, 'n');
    std::string error;
    ASSERT_EQ(store().put("render/f/film.mp4", "old", Write::replace, error), Outcome::stored);
    // Different delays let the kill land at different points: before the store is open, within a
    // write, or between two.
    for (int delayMs : {1, 5, 20}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto own = open();
            std::string e;
            // The child writes without pause until it is killed, so a write is likely under way
            // whenever the signal comes. SIGKILL gives it no chance to clean up.
            for (;;)
                own->putFile("render/f/film.mp4", local, Write::replace, e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A fresh handle reads it, as a process started after the crash would.
        auto body = open()->read("render/f/film.mp4");
        ASSERT_TRUE(body);
        // Both bodies are right: a write may have completed before the kill, and the later rounds
        // then start from the new film. The message gives only the size, as the film itself would
        // flood the log.
        EXPECT_TRUE(*body == "old" || *body == std::string(size, 'n')) << body->size();
        EXPECT_EQ(store().list("render/f/"), std::vector<std::string>{"film.mp4"}) << "no working file shows";
    }
    // What the dead writes left on a disk goes once it is old enough, and only then.
    EXPECT_EQ(store().removeAbandoned("render/f/", 3600), 0);
    // An age of 0 makes every leftover old enough. The count is not checked, because it depends on
    // where the kills fell.
    store().removeAbandoned("render/f/", 0);
    // Where the store has a local folder, the folder itself is read, since list() hides working
    // files and could not show one that stayed.
    if (auto folder = store().localPath("render/f")) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(*folder))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"film.mp4"});
    }
}

TEST_P(MediaStoreContract, AFullDiskOrDatabaseFailsTheWriteAndKeepsWhatWasThere) {
    // A store on a small tmpfs of its own (mounting needs root; skipped without): for the
    // database, a tablespace there that the test database lives in.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string disk = work_ + "/disk";
    fs::create_directories(disk);
    // work_ was made with mode 0700. The database server runs as another user and needs the
    // execute bits to pass through it to its tablespace.
    fs::permissions(work_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0)
        GTEST_SKIP() << "no tmpfs of its own: " << std::strerror(errno);
    // Declared before the store and the database's cleanup, so it is destroyed after them, and
    // before TearDown removes work_. MNT_DETACH takes the mount away even while something still
    // uses it.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    std::unique_ptr<MediaStore> full;
    std::string tablespace, database;
    if (GetParam() == "database") {
        // The cluster's own user owns the folder (it runs as "postgres" under root).
        fs::create_directories(disk + "/pg");
        const passwd* owner = ::getpwnam("postgres");
        if (owner && ::chown((disk + "/pg").c_str(), owner->pw_uid, owner->pw_gid) != 0) GTEST_SKIP();
        // Tablespace names belong to the whole cluster, so the process id keeps two runs on one
        // cluster apart.
        tablespace = "small_" + std::to_string(::getpid());
        try {
            PostgresRig::admin("CREATE TABLESPACE " + tablespace + " LOCATION '" + disk + "/pg'");
        } catch (const std::exception& error) {
            GTEST_SKIP() << error.what();
        }
        database = tablespace + "_db";
        // With this as its default tablespace, the new database keeps its tables on the small
        // disk.
        PostgresRig::admin("CREATE DATABASE " + database + " TABLESPACE " + tablespace);
        full = std::make_unique<PostgresMediaStore>(PostgresRig::databaseUrl(database), 2);
    } else {
        full = std::make_unique<FolderMediaStore>(disk + "/store");
    }
    // The database goes before the tablespace, as PostgreSQL does not drop a tablespace that still
    // holds something. Both names are empty for the folder store, and then nothing is done.
    struct Drop {
        std::string database, tablespace;
        ~Drop() {
            if (!database.empty()) PostgresRig::dropDatabase(database);
            if (!tablespace.empty()) PostgresRig::admin("DROP TABLESPACE IF EXISTS " + tablespace);
        }
    } drop{database, tablespace};

    std::string error;
    ASSERT_EQ(full->put("media/images/kept.jpg", "kept", Write::replace, error), Outcome::stored) << error;
    // Bytes that do not compress, so that the database stores them at their size.
    std::string tooLarge(32 * 1024 * 1024, '\0');
    // A fixed seed gives the same bytes on every run; 32 MiB of them cannot fit on the 16 MiB
    // disk.
    std::mt19937 random(7);
    for (char& c : tooLarge)
        c = static_cast<char>(random());
    Outcome outcome = full->put("media/images/kept.jpg", tooLarge, Write::replace, error);
    // Lack of room has its own outcome, apart from failed, so a caller can tell the two.
    EXPECT_EQ(outcome, Outcome::full) << error;
    // Compared inside EXPECT_TRUE, so a failure does not print a body that may be 32 MiB long.
    EXPECT_TRUE(full->read("media/images/kept.jpg") == std::optional<std::string>("kept")) << "kept whole";
    EXPECT_EQ(full->list("media/images/"), std::vector<std::string>{"kept.jpg"});
    bool isFull = false;
    // putNew has no outcome to return: an empty name says that it failed, and the flag says that
    // the cause was lack of room.
    EXPECT_TRUE(full->putNew("media/images/", ".jpg", tooLarge, error, &isFull).empty());
    EXPECT_TRUE(isFull);
    EXPECT_TRUE(full->read("media/images/kept.jpg") == std::optional<std::string>("kept")) << "kept whole";
    // A disk keeps no trace of the failed write: what fits is written again. (A database keeps
    // the failed rows' room until it is vacuumed.)
    if (GetParam() == "folder") {
        EXPECT_EQ(full->put("media/images/small.jpg", "small", Write::replace, error), Outcome::stored)
            << error;
    }
}

TEST(MediaStoreOption, TheStoreIsAFolderOrThePostgresDatabase) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string kind, root;
    };
    // The media folder falls back to the data folder unless it is named, and the database store
    // still reports the data folder as its root.
    const std::vector<Case> cases = {
        {{"--data", "/srv/v"}, true, "folder", "/srv/v"},
        {{"--data", "/srv/v", "--media-folder", "/mnt/media"}, true, "folder", "/mnt/media"},
        {{"--data", "/srv/v", "--media-store", "database", "--database", "postgresql://v@/v?host=/run"},
         true,
         "database",
         "/srv/v"},
        {{"--data", "/srv/v", "--media-store", "database"}, false, "", ""}, // the SQLite file is no store
        {{"--data", "/srv/v", "--media-store", "s3"}, false, "", ""},
    };
    for (const Case& row : cases) {
        ServerConfig config;
        auto error = ServerConfig::parse(config, row.args, {});
        EXPECT_EQ(!error, row.ok) << row.args.back() << " " << error.value_or("");
        // A refused row leaves no settings worth checking.
        if (!row.ok || error) continue;
        EXPECT_EQ(config.mediaStore, row.kind);
        EXPECT_EQ(config.mediaRoot(), row.root);
    }
    ServerConfig fromEnvironment;
    // The variable does the work of --media-folder and likewise wins over --data.
    ASSERT_FALSE(ServerConfig::parse(fromEnvironment, {"--data", "d"}, {{"VIDORA_MEDIA_FOLDER", "/mnt/m"}}));
    EXPECT_EQ(fromEnvironment.mediaRoot(), "/mnt/m");
    // The page is roff source, where the hyphen is written with a backslash before it.
    EXPECT_NE(ServerConfig::manPage("1").find("media\\-store"), std::string::npos) << "the manual names it";
}
