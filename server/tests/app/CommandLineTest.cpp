// Outside text on the command lines the server builds: never an option, never a second argument.
#include "FfmpegArguments.h"
#include "MailSender.h"
#include "OperatorLog.h"
#include "RenderFolders.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A scratch folder for one test, removed with its contents when the test ends. The process id
// keeps parallel runs apart; tests within one process reuse the same path, which works because
// each clears it before the next begins.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("vidora-cmdline-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// A mail command that writes its arguments, one a line, next to itself.
std::string argumentRecorder(const TempDir& dir) {
    std::string script = (dir.path / "mail.sh").string();
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is run. Its cat reads the mail text to the end, so the sender does not write into a closed
    // pipe.
    std::ofstream(script)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
           "cat > /dev/null\n";
    chmod(script.c_str(), 0755);
    return script;
}
} // namespace

TEST(MailSender, TheAddressFollowsDoubleDashAsOneArgument) {
    TempDir dir;
    std::ostringstream logText;
    OperatorLog log(logText);
    MailSender mail(argumentRecorder(dir) + " -i", log);
    ASSERT_TRUE(mail.send("eva@skole.dk", "Emne", "Tekst"));
    // The option in the command stays an argument of its own, and "--" tells the program that no
    // options follow.
    EXPECT_EQ(TestMedia::readFile((dir.path / "args").string()), "-i\n--\neva@skole.dk\n");
}

TEST(MailSender, RefusesAnAddressThatBeginsAnOption) {
    TempDir dir;
    std::ostringstream logText;
    OperatorLog log(logText);
    MailSender mail(argumentRecorder(dir), log);
    for (const char* bad : {"-oQ/tmp/x@skole.dk", "--help", ""}) {
        EXPECT_FALSE(mail.send(bad, "Emne", "Tekst")) << bad;
        EXPECT_FALSE(fs::exists(dir.path / "args")) << "the command never runs for " << bad;
    }
}

TEST(RenderFolders, PathsHandedToFfmpegAreAbsoluteEvenForARelativeDataFolder) {
    TempDir dir;
    fs::path previous = fs::current_path();
    // The relative name is resolved against the working folder, so this must come before the
    // constructor. Going back afterwards shows that later paths do not depend on it.
    fs::current_path(dir.path);
    // A data folder named like an option, given relative to the working folder.
    RenderFolders folders("-render", 3600);
    fs::current_path(previous);
    std::string error;
    auto name = folders.create(1000, error);
    ASSERT_TRUE(name) << error;
    RenderInput input;
    input.framePattern = folders.framePattern(*name);
    input.soundPath = folders.soundPath(*name);
    input.output = folders.filmPath(*name) + ".part";
    input.frameCount = 3;
    std::vector<std::vector<std::string>> vectors = {
        FfmpegArguments::build(input),
        FfmpegArguments::framesEncoder("ffmpeg", folders.piecesPath(*name) + "/video.mp4"),
        FfmpegArguments::soundEncoder("ffmpeg", folders.soundPath(*name),
                                      folders.piecesPath(*name) + "/s.m4a")};
    for (const auto& args : vectors) {
        for (const std::string& arg : args) {
            // Picks out the arguments that hold a path in the render folder; plain options and the
            // program name are passed over.
            if (arg.find(*name) != std::string::npos) {
                EXPECT_EQ(arg.front(), '/') << arg;
            }
        }
    }
    EXPECT_TRUE(fs::is_directory(dir.path / "-render" / *name));
}
