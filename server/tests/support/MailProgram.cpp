/*
 * Writes a shell script into a temporary folder and reads back the files that the script leaves
 * there, one for each mail. The folder is all that the test and the running scripts share: file
 * names carry the recipient and the time, and a file named hold keeps scripts from ending while it
 * exists.
 */
#include "MailProgram.h"

#include "TestMedia.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

MailProgram::MailProgram() {
    std::string pattern = (fs::temp_directory_path() / "vidora-mail-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has put the real name into the pattern by now, so the copy must come after it.
    dir_ = pattern;
    script_ = dir_ + "/mail.sh";
    // Numbered by the moment it came, so that the newest is known; mktemp keeps two apart.
    std::ofstream(script_) << "#!/bin/sh\n[ \"$1\" = -- ] || exit 3\n"
                              "cat > \"$(mktemp \"$(dirname \"$0\")/to-$2-$(date +%s%N)-XXXX\")\"\n"
                              "while [ -e \"$(dirname \"$0\")/hold\" ]; do sleep 0.05; done\n";
    chmod(script_.c_str(), 0755);
}

MailProgram::~MailProgram() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void MailProgram::hold() {
    std::ofstream(dir_ + "/hold");
}

void MailProgram::release() {
    std::error_code ec;
    fs::remove(dir_ + "/hold", ec);
}

// Looks up to 1000 times, 20 ms apart, so about 20 seconds; the last look catches a mail that came
// during the final pause.
bool MailProgram::await(const std::string& address, std::size_t count) const {
    for (int i = 0; i < 1000; ++i) {
        if (mailsTo(address).size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return mailsTo(address).size() >= count;
}

std::vector<std::string> MailProgram::mailsTo(const std::string& address) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("to-" + address + "-", 0) == 0) names.push_back(name);
    }
    // Behind the shared prefix the names start with the time in nanoseconds, so text order is
    // order of arrival.
    std::sort(names.begin(), names.end());
    std::vector<std::string> mails;
    for (const std::string& name : names)
        mails.push_back(TestMedia::readFile(dir_ + "/" + name));
    return mails;
}

std::string MailProgram::linkTo(const std::string& address, const std::string& pattern) const {
    auto mails = mailsTo(address);
    std::smatch found;
    if (mails.empty() || !std::regex_search(mails.back(), found, std::regex(pattern))) return {};
    return found[1];
}
