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
    // While held, the program takes each mail but does not end (a slow mail server).
    void hold();
    void release();
    // Waits (bounded) until the address has `count` mails; false when it did not.
    bool await(const std::string& address, std::size_t count) const;
    // The mails to that address, oldest first.
    std::vector<std::string> mailsTo(const std::string& address) const;
    // The first group of `pattern` in the newest of them, or empty.
    std::string linkTo(const std::string& address, const std::string& pattern) const;

private:
    std::string dir_;
    std::string script_;
};
