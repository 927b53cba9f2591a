/*
 * Stands in for a mail program with a shell script in a temporary directory, which lives as long
 * as the object. Each call of the script writes stdin to a file named after recipient and time,
 * and mailsTo and linkTo find the mails again by those names alone.
 */
#include "MailProgram.h"

#include "TestMedia.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

MailProgram::MailProgram() {
    std::string pattern = (fs::temp_directory_path() / "vidora-mail-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so pattern is the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    script_ = dir_ + "/mail.sh";
    // Numbered by the moment it came, so that the newest is known; mktemp keeps two apart.
    std::ofstream(script_) << "#!/bin/sh\n[ \"$1\" = -- ] || exit 3\n"
                              "cat > \"$(mktemp \"$(dirname \"$0\")/to-$2-$(date +%s%N)-XXXX\")\"\n";
    chmod(script_.c_str(), 0755);
}

MailProgram::~MailProgram() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::vector<std::string> MailProgram::mailsTo(const std::string& address) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        // The closing "-" keeps a longer address with the same beginning out.
        if (name.rfind("to-" + address + "-", 0) == 0) names.push_back(name);
    }
    // Past the shared prefix the names differ first in their nanoseconds, so sorting by name sorts
    // by time.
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
