#pragma once

#include <string>

class OperatorLog;

// Hands a mail to the operator's mail command (argument vector, then "--" and the address, the
// message on stdin). Without a
// command the mail goes to the operator's log, so a reset link is never lost on a test box.
class MailSender {
public:
    MailSender(std::string command, OperatorLog& log) : command_(std::move(command)), log_(log) {}
    bool send(const std::string& recipient, const std::string& subject, const std::string& body);

private:
    std::string command_;
    OperatorLog& log_;
};
