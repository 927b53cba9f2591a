#pragma once

#include <string>
#include <vector>

// A mail program for the server's --mail-command: it keeps every mail it is handed (the
// recipient as its last argument, the mail on stdin) as a file of its own, so that a test reads
// what each mailbox received and how many mails that was.
class MailProgram {
public:
    MailProgram();
    ~MailProgram();
    MailProgram(const MailProgram&) = delete;
    MailProgram& operator=(const MailProgram&) = delete;

    std::vector<std::string> args() const { return {"--mail-command", script_}; }
    // The mails to that address, oldest first.
    std::vector<std::string> mailsTo(const std::string& address) const;
    // The first group of `pattern` in the newest of them, or empty.
    std::string linkTo(const std::string& address, const std::string& pattern) const;

private:
    std::string dir_;
    std::string script_;
};
