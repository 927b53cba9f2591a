// The settings file of the installed service: the same keys as the options, an error names its
// line, and the environment and the command line win over it.
#include "ServerConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The file lives exactly as long as the object, so a test keeps it in scope until parse has
// returned. Its name holds only the process id, which means two living objects in one process
// would share one path; the tests here hold one at a time.
struct SettingsFile {
    fs::path path = fs::temp_directory_path() / ("vidora-settings-" + std::to_string(getpid()) + ".conf");
    // The path member is set before this body runs. The unnamed stream is destroyed at the end of
    // the statement, which flushes and closes the file, so parse finds the whole text.
    explicit SettingsFile(const std::string& text) { std::ofstream(path) << text; }
    ~SettingsFile() { fs::remove(path); }
};

// One row of the table: key and value are written to the file as they stand, and took looks at the
// parsed config. The value is the file's spelling, which may differ from what is stored.
struct KeyCase {
    const char* key;
    const char* value;
    std::function<bool(const ServerConfig&)> took;
};

} // namespace

TEST(SettingsFile, EveryOptionIsAKeyOfTheFile) {
    // Most rows come back as written, but public-url loses its last slash, and mail-command and
    // trusted-proxies lose their quotes. A row proves its key only if the value differs from the
    // option's default, since an ignored key would leave the default standing.
    const std::vector<KeyCase> cases = {
        {"port", "9100", [](const ServerConfig& c) { return c.port == 9100; }},
        {"bind", "0.0.0.0", [](const ServerConfig& c) { return c.bind == "0.0.0.0"; }},
        {"data", "/var/lib/vidora-server",
         [](const ServerConfig& c) { return c.dataDir == "/var/lib/vidora-server"; }},
        {"database", "sqlite:/srv/v.sqlite",
         [](const ServerConfig& c) { return c.database == "sqlite:/srv/v.sqlite"; }},
        {"database-pool", "12", [](const ServerConfig& c) { return c.databasePool == 12; }},
        {"media-store", "folder", [](const ServerConfig& c) { return c.mediaStore == "folder"; }},
        {"media-folder", "/srv/media",
         [](const ServerConfig& c) {
             // The data row names another folder, so this also shows that media-folder decides the
             // media root when both are set.
             return c.mediaFolder == "/srv/media" && c.mediaRoot() == "/srv/media";
         }},
        {"content", "/srv/films", [](const ServerConfig& c) { return c.contentDir == "/srv/films"; }},
        {"web", "/srv/web", [](const ServerConfig& c) { return c.webDir == "/srv/web"; }},
        {"sounds", "/srv/sounds", [](const ServerConfig& c) { return c.soundsDir == "/srv/sounds"; }},
        {"public-url", "https://studio.skole.dk/",
         [](const ServerConfig& c) { return c.publicUrl == "https://studio.skole.dk"; }},
        {"mail-command", "\"/usr/sbin/sendmail -i\"",
         [](const ServerConfig& c) { return c.mailCommand == "/usr/sbin/sendmail -i"; }},
        {"ffmpeg", "/opt/ffmpeg", [](const ServerConfig& c) { return c.ffmpeg == "/opt/ffmpeg"; }},
        {"render-workers", "3", [](const ServerConfig& c) { return c.renderWorkers == 3; }},
        {"render-queue", "5", [](const ServerConfig& c) { return c.renderQueue == 5; }},
        {"render-timeout", "120", [](const ServerConfig& c) { return c.renderTimeoutSeconds == 120; }},
        {"expiry-hours", "48", [](const ServerConfig& c) { return c.expiryHours == 48; }},
        {"sweep-interval", "60", [](const ServerConfig& c) { return c.sweepSeconds == 60; }},
        {"encoder-idle", "10", [](const ServerConfig& c) { return c.encoderIdleSeconds == 10; }},
        {"encoder-helpers", "2", [](const ServerConfig& c) { return c.encoderHelpers == 2; }},
        {"encoder-segment", "48", [](const ServerConfig& c) { return c.encoderSegment == 48; }},
        {"max-frame-bytes", "1000", [](const ServerConfig& c) { return c.maxFrameBytes == 1000; }},
        {"max-wav-bytes", "2000", [](const ServerConfig& c) { return c.maxWavBytes == 2000; }},
        {"max-render-bytes", "3000", [](const ServerConfig& c) { return c.maxRenderBytes == 3000; }},
        {"max-connections-per-address", "16",
         [](const ServerConfig& c) { return c.connectionsPerAddress == 16; }},
        {"trusted-proxies", "\"127.0.0.1, 10.0.0.0/24\"",
         [](const ServerConfig& c) { return c.trustedProxies == "127.0.0.1, 10.0.0.0/24"; }},
        {"min-free-mb", "64", [](const ServerConfig& c) { return c.minFreeMegabytes == 64; }},
        {"pupil-password-stock", "80", [](const ServerConfig& c) { return c.pupilPasswordStock == 80; }},
        {"clock-offset-file", "/tmp/offset",
         [](const ServerConfig& c) { return c.clockOffsetFile == "/tmp/offset"; }},
        {"hashing-hold-file", "/srv/hold",
         [](const ServerConfig& c) { return c.hashingHoldFile == "/srv/hold"; }},
    };
    // The comment line and the blank line at the top must be skipped by the parser without an
    // error.
    std::string text = "# the service's settings\n\n";
    for (const KeyCase& row : cases)
        text += std::string(row.key) + " = " + row.value + "\n";
    // All rows go into one file and one parse, so a key that wrote into another key's field would
    // show up too.
    SettingsFile file(text);
    ServerConfig config;
    // The last argument is the environment. It is empty here, so nothing handed to parse competes
    // with the file.
    auto error = ServerConfig::parse(config, {"--config", file.path.string()}, {});
    // An empty result means success. The assert ends the test here, as the checks below would say
    // little about a config whose parse stopped halfway.
    ASSERT_FALSE(error) << *error;
    for (const KeyCase& row : cases)
        EXPECT_TRUE(row.took(config)) << row.key;

    // Every option --help names is in the table above, so a new option is tried here too.
    std::set<std::string> tried;
    for (const KeyCase& row : cases)
        tried.insert(row.key);
    std::string help = ServerConfig::helpText();
    // Matches a help line that starts with two spaces, two dashes, a name of small letters and
    // hyphens, and a space. A name with a digit, or one that ends its line, would not be picked up
    // by this pattern.
    std::regex flag(R"(^  --([a-z-]+) )");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // help has no value to set, and config names the file itself, which the file may not do:
        // the next test expects it to be refused as an unknown key.
        if (std::regex_search(line, match, flag) && match[1] != "help" && match[1] != "config") {
            EXPECT_TRUE(tried.count(match[1])) << "no case for " << match[1];
        }
    }
}

TEST(SettingsFile, AKeyOrLineItDoesNotKnowIsRefusedWithItsLineNumber) {
    // The error text is what must follow directly after the file's path in the message, beginning
    // with the line number.
    struct Bad {
        const char* text;
        const char* error;
    };
    // Lines count from 1, and blank lines and comments count too: portt stands after one setting
    // and one blank line, hence 3. The port 99999 is a number but lies above 65535, the highest
    // port there is.
    for (const Bad& bad : {Bad{"data = /d\n\nportt = 8000\n", ":3: unknown key portt"},
                           Bad{"# note\nport 8000\n", ":2: expected KEY = VALUE"},
                           Bad{"data = /d\nport = 99999\n", ":2: bad value for port"},
                           Bad{"trusted-proxies = localhost\n", ":1: bad value for trusted-proxies"},
                           Bad{"config = /etc/other.conf\n", ":1: unknown key config"}}) {
        // Made anew in each pass: the destructor removes the last pass's file before the same path
        // is written again.
        SettingsFile file(bad.text);
        ServerConfig config;
        auto error = ServerConfig::parse(config, {"--config", file.path.string()}, {});
        ASSERT_TRUE(error) << bad.text;
        // Path, line number and reason are looked for as one piece, so the right reason with the
        // wrong line fails.
        EXPECT_NE(error->find(file.path.string() + bad.error), std::string::npos) << *error;
    }
    ServerConfig config;
    // A settings file that was asked for but cannot be opened is an error naming the path, not a
    // quiet return to the defaults.
    auto missing = ServerConfig::parse(config, {"--config", "/nonexistent/vidora-server.conf"}, {});
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("/nonexistent/vidora-server.conf"), std::string::npos);
}

TEST(SettingsFile, TheEnvironmentWinsOverTheFileAndTheCommandLineOverBoth) {
    // The keys separate the layers: port is set in all three places, bind in the file and the
    // environment, and data and render-workers in the file alone.
    SettingsFile file("data = /from/file\nport = 1111\nbind = 10.0.0.1\nrender-workers = 3\n");
    ServerConfig config;
    // The port option stands before the config option, so a file applied in argument order would
    // overwrite 3333 with 1111. The two options also cover both spellings, with a space and with
    // an equals sign.
    auto error = ServerConfig::parse(config, {"--port", "3333", "--config=" + file.path.string()},
                                     {{"VIDORA_PORT", "2222"}, {"VIDORA_BIND", "0.0.0.0"}});
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(config.port, 3333) << "the command line wins";
    EXPECT_EQ(config.bind, "0.0.0.0") << "the environment wins over the file";
    EXPECT_EQ(config.renderWorkers, 3) << "the file wins over the default";
    EXPECT_EQ(config.dataDir, "/from/file");

    ServerConfig fromEnvironment;
    // The environment names only the file and no port, so the port is the file's 1111.
    EXPECT_FALSE(ServerConfig::parse(fromEnvironment, {}, {{"VIDORA_CONFIG", file.path.string()}}));
    EXPECT_EQ(fromEnvironment.port, 1111) << "VIDORA_CONFIG names the file too";
}

TEST(SettingsFile, TheShippedSettingsFileIsValid) {
    ServerConfig config;
    // Reads the file from the source tree, so a key renamed in the parser but not in the packaged
    // file fails here. The values checked below must be changed together with that file.
    auto error = ServerConfig::parse(
        config, {"--config", std::string(VIDORA_SOURCE_ROOT) + "/packaging/vidora-server.conf"}, {});
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(config.dataDir, "/var/lib/vidora-server");
    EXPECT_EQ(config.port, 8377);
}
