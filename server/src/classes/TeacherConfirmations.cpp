#include "TeacherConfirmations.h"

#include "AccountService.h"
#include "Clock.h"
#include "InputRules.h"
#include "MailSender.h"
#include "OperatorLog.h"
#include "Secrets.h"
#include "ServerConfig.h"

#include <algorithm>
#include <cctype>

namespace {
std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Addresses compare as the database finds them: without regard to ASCII case.
std::string mailbox(std::string email) {
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

TeacherConfirmations::Outcome refused(const char* msg) {
    TeacherConfirmations::Outcome outcome;
    outcome.msg = msg;
    return outcome;
}
} // namespace

TeacherConfirmations::TeacherConfirmations(Stores stores, AccountService& accounts, MailSender& mail,
                                           Clock& clock, OperatorLog& log, const ServerConfig& config)
    : stores_(stores), accounts_(accounts), mail_(mail), clock_(clock), log_(log), config_(config),
      mails_(stores.attempts, kMailsPerWindow, 15 * 60) {}

TeacherConfirmations::Outcome TeacherConfirmations::request(const UserRecord& user,
                                                            const std::string& emailTyped,
                                                            const std::string& password,
                                                            const std::string& address) {
    const std::string role = stores_.accounts.roleOf(user.id);
    if (role == "pupil") return refused("class_error_pupil");
    const std::string email = trimmed(emailTyped);
    if (!InputRules::isEmail(email)) return refused("teacher_error_email");
    const bool changing = !user.email.empty() && mailbox(user.email) != mailbox(email);
    if (role == "teacher" && !changing) {
        Outcome outcome;
        outcome.ok = true;
        return outcome;
    }
    if (changing) {
        // The login's own checks and limits: failures count against the account as a login's do.
        AccountOutcome who = accounts_.authenticate(user.name, password, address);
        if (who.busy) return refused("teacher_error_busy");
        if (!who.ok || who.user.id != user.id) return refused("teacher_error_password");
    }
    const std::int64_t now = clock_.nowSeconds();
    if (!mails_.record("teacher-mail:" + mailbox(email), now) ||
        !mails_.record("teacher-mail-account:" + std::to_string(user.id), now))
        return refused("teacher_error_toomany");
    const std::string token = Secrets::randomHex(kTokenBytes);
    stores_.confirmations.addTeacherConfirmation(
        {Secrets::digest(token), user.id, email, user.passwordHash, now, now + kLinkSeconds});
    const std::string link = config_.baseUrl() + "/vidora/klasser/bekraeft?kode=" + token;
    const std::string body = "Hej " + user.name + "\n\nDenne e-mail er skrevet ind som lærerens e-mail for " +
                             "VIDORA-brugeren \"" + user.name +
                             "\". Åbn linket herunder inden for et døgn for at bekræfte den:\n\n" + link +
                             "\n\nHar du ikke bedt om det, kan du se bort fra denne mail.\n";
    if (!mail_.send(email, "VIDORA: bekræft din e-mail", body)) return refused("teacher_error_mail");
    if (changing)
        mail_.send(user.email, "VIDORA: din e-mail skiftes",
                   "Hej " + user.name + "\n\nDer er bedt om at skifte e-mailen for VIDORA-brugeren \"" +
                       user.name + "\" fra denne adresse til " + email +
                       ". Skiftet sker, når linket i mailen til den nye adresse bliver åbnet.\n\nHar du ikke "
                       "bedt om det, så vælg en ny kode med det samme under \"Glemt kode\": med en ny kode "
                       "virker linket ikke.\n");
    log_.info("classes: account " + std::to_string(user.id) + " was sent a teacher's confirmation link" +
              (changing ? " for a new e-mail" : ""));
    Outcome outcome;
    outcome.ok = true;
    outcome.mailed = true;
    return outcome;
}

std::optional<std::int64_t> TeacherConfirmations::confirm(const std::string& token) {
    if (token.size() != 2 * kTokenBytes || token.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    auto confirmed = stores_.confirmations.confirmTeacher(Secrets::digest(token), clock_.nowSeconds());
    if (confirmed) log_.info("classes: account " + std::to_string(*confirmed) + " is a teacher's");
    return confirmed;
}
