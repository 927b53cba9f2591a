// A data folder whose disk is full, on a small tmpfs of the test's own (mounting needs root; the
// test skips without it): uploads are refused clearly from their head and never reset, and a
// device's login with its key still works.
#include "BackendTest.h"
#include "RawConnection.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {
// Puts a server's data folder on a 16 MB tmpfs and fills that disk, either before the uploads
// start or between an upload's head and its body. SetUp mounts the tmpfs and keeps its path in
// mountPoint_; the data folder and the filler file both lie under it, so writing the filler
// starves the server and removing it gives the room back. The helpers after the class speak raw
// HTTP, because the tests must see whether a reply comes before the body is sent. Accounts and
// folders are made before fillDisk, while there is still room for them.
class FullDisk : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked about
        // here before anything is mounted.
        if (IsSkipped()) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "vidora-full-XXXXXX").string();
        // mkdtemp writes the real name over the six X's in place, so pattern holds the folder's
        // path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mountPoint_ = pattern;
        // When the mount fails, the path is cleared again, so that TearDown does not unmount or
        // remove a folder that is already gone.
        if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=16m") != 0) {
            std::filesystem::remove(mountPoint_);
            mountPoint_.clear();
            GTEST_SKIP() << "no tmpfs of its own for the test (mounting needs root)";
        }
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too; an empty path means that nothing was mounted.
        // The unmount comes first, because a folder cannot be removed while a file system is
        // mounted on it.
        if (!mountPoint_.empty()) {
            ::umount(mountPoint_.c_str());
            std::filesystem::remove(mountPoint_);
        }
        BackendTest::TearDown();
    }

    std::string dataDir() const { return mountPoint_ + "/data"; }
    std::string filler() const { return mountPoint_ + "/filler"; }

    // Writes a file until the disk takes no more.
    void fillDisk() const {
        int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(64 * 1024, 'x');
        // The last write that fits may be a short one, so the loop goes on until write returns an
        // error or 0. At 64 KB a block, 16 MB is reached after at most 256 rounds.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

private:
    std::string mountPoint_;
};

// The query travels in the URL and the size in Content-Length, so the server knows the action, the
// account and the length before a byte of the body arrives.
std::string uploadHead(const std::map<std::string, std::string>& query, std::size_t length) {
    return "POST /scripts/data.php" + ServerProcess::queryString(query) +
           " HTTP/1.1\r\nHost: t\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

// An upload's head alone: the refusal must come before the body. The body is sent after it, as
// a client that does not wait for a reply would, and must not meet a reset connection.
std::optional<std::string> refusalFromHead(int port, const std::map<std::string, std::string>& query,
                                           const std::string& body) {
    RawConnection client(port);
    if (!client.send(uploadHead(query, body.size()))) return std::nullopt;
    // The reply is awaited before the body goes out, which proves that it answers the head alone.
    // A failed send afterwards also gives nullopt, so the caller's one assertion covers both a
    // missing reply and a reset.
    std::optional<std::string> reply = client.reply(20s);
    if (!client.send(body)) return std::nullopt;
    return reply;
}

// A whole upload; its reply.
std::optional<std::string> rawUpload(int port, const std::map<std::string, std::string>& query,
                                     const std::string& body) {
    RawConnection client(port);
    if (!client.send(uploadHead(query, body.size()) + body)) return std::nullopt;
    return client.reply(20s);
}

// The false argument makes parse return a discarded value for text that is not JSON, where it
// would otherwise throw.
json replyBody(const std::string& reply) {
    return json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
}
} // namespace

TEST_P(FullDisk, UploadsAreRefusedClearlyFromTheirHeadAndTheDevicesKeyStillLogsIn) {
    // The data folder is on the small tmpfs, and the server is told to keep 1 MB free there.
    ServerProcess server(databaseArgs({"--data", dataDir(), "--min-free-mb", "1"}));
    json made = server.action(
        {{"action", "create"}, {"name", "Ida"}, {"password", "idas kode"}, {"email", "ida@x.dk"}});
    ASSERT_TRUE(made.value("success", false)) << made.dump();
    // The password field of the create reply is the device's key, not the password typed in; the
    // uploads and the login below send it in the password's place.
    const std::string key = made["password"];
    json folder = server.action({{"action", "apptmp_project"}, {"name", "apprender"}});
    ASSERT_TRUE(folder.value("success", false));
    const std::string live = folder["folder"];
    fillDisk();

    const std::string body(2 * 1024 * 1024, 'b'); // more than the socket buffers hold
    // Two uploads name a live folder and two name an account with its key, so each is refused for
    // the disk and not for a missing folder or login.
    const std::vector<std::map<std::string, std::string>> uploads = {
        {{"action", "apptmp_imagesave"}, {"folder", live}, {"imgNum", "1"}},
        {{"action", "apptmp_sound"}, {"folder", live}},
        {{"action", "imagesave"}, {"name", "Ida"}, {"password", key}, {"projectID", "1"}, {"sceneID", "1"}},
        {{"action", "soundsave"}, {"name", "Ida"}, {"password", key}, {"catID", "4"}},
    };
    for (const auto& query : uploads) {
        const std::string& action = query.at("action");
        std::optional<std::string> reply = refusalFromHead(server.port(), query, body);
        ASSERT_TRUE(reply) << action << ": no reply to the head alone, or reset while the body came";
        EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 200") << action << ": " << *reply;
        json refusal = replyBody(*reply);
        // The default is true, so a reply without the field fails the check.
        EXPECT_FALSE(refusal.value("success", true)) << action;
        EXPECT_EQ(refusal.value("error", ""), "the server's disk is full; try again later") << action;
    }

    json byKey = server.action({{"action", "login"}, {"name", "Ida"}, {"password", key}});
    EXPECT_TRUE(byKey.value("success", false)) << byKey.dump();
    EXPECT_FALSE(byKey.value("password", "").empty());
    // A login with the real password may succeed or fail on a full disk; if it fails, it must give
    // the disk as its reason.
    json byPassword = server.action({{"action", "login"}, {"name", "Ida"}, {"password", "idas kode"}});
    if (!byPassword.value("success", false)) {
        EXPECT_EQ(byPassword.value("error", ""), "the server's disk is full; try again later");
    }

    // Room again: the same upload goes through.
    std::filesystem::remove(filler());
    // This time the body is a real JPEG, since the upload is to be accepted and stored.
    std::optional<std::string> stored = rawUpload(server.port(), uploads[0], TestMedia::jpegs(1)[0]);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(replyBody(*stored).value("success", false)) << *stored;
    // The key the full disk's login handed back is one the server knows.
    json project = server.action({{"action", "projectnew"},
                                  {"name", "Ida"},
                                  {"password", byKey.value("password", "")},
                                  {"title", "x"}});
    EXPECT_TRUE(project.value("success", false)) << project.dump();
}

// Here the disk fills after the head was accepted, so the check made on the head cannot catch it
// and the refusal has to come while the body is being received.
TEST_P(FullDisk, AnUploadWhoseSpoolRunsOutOfRoomAsItArrivesIsRefusedNotReset) {
    ServerProcess server(databaseArgs({"--data", dataDir(), "--min-free-mb", "1"}));
    json folder = server.action({{"action", "apptmp_project"}, {"name", "apprender"}});
    ASSERT_TRUE(folder.value("success", false));
    const std::string body(2 * 1024 * 1024, 'b');
    RawConnection client(server.port());
    ASSERT_TRUE(client.send("POST /scripts/data.php?action=apptmp_imagesave&imgNum=1&folder=" +
                            folder["folder"].get<std::string>() +
                            " HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n"));
    // The interim 100 reply marks the moment at which the server has let the upload in; filling
    // the disk any earlier would test the refusal from the head again.
    std::optional<std::string> interim = client.reply(10s);
    ASSERT_TRUE(interim);
    ASSERT_EQ(interim->substr(0, 12), "HTTP/1.1 100") << "the upload was let in while there was room";
    fillDisk();
    ASSERT_TRUE(client.send(body)) << "reset while sending the body";
    std::optional<std::string> reply = client.reply(20s);
    ASSERT_TRUE(reply) << "reset or closed without a reply";
    EXPECT_EQ(replyBody(*reply).value("error", ""), "the server's disk is full; try again later") << *reply;
}

// TEST_P only defines the tests; without an instantiation of the fixture none of them would run.
VIDORA_ON_EACH_BACKEND(FullDisk);
