/*
 * Passes one plain-text mail to a configured external command and reports whether that command
 * started and ended with exit code 0, or writes the mail to the log when no command is set.
 */
#include "MailSender.h"

#include "OperatorLog.h"
#include "ProcessRunner.h"

#include <sstream>
#include <vector>

bool MailSender::send(const std::string& recipient, const std::string& subject, const std::string& body) {
    if (command_.empty()) {
        log_.info("mail (no --mail-command set) to " + recipient + ": " + subject + " | " + body);
        return true;
    }
    // The address is outside text: it never begins an option, and "--" ends the command's options
    // before it, so no address is read as one.
    if (recipient.empty() || recipient.front() == '-') {
        log_.error("mail refused: the address begins with '-'");
        return false;
    }
    std::vector<std::string> args;
    // The command is split at white space only and quotes have no meaning here, so an argument
    // that contains a space cannot be configured.
    std::istringstream words(command_);
    for (std::string word; words >> word;)
        args.push_back(word);
    args.push_back("--");
    args.push_back(recipient);
    // The empty line after the headers is what separates them from the body.
    std::string message = "To: " + recipient + "\nSubject: " + subject +
                          "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n" + body;
    ProcessResult result = ProcessRunner::run(args, message, {}, 60);
    if (!result.started || result.exitCode != 0) {
        log_.error("mail command failed for " + recipient + ": " +
                   (result.error.empty() ? "exit " + std::to_string(result.exitCode) : result.error));
        return false;
    }
    log_.info("mail sent to " + recipient + ": " + subject);
    return true;
}
