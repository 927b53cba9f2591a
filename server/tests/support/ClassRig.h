#pragma once

#include "ServerProcess.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

// What the class tests share: accounts and films made through the app's actions, and a browser
// of the web version that logs in and sends its forms with the page's CSRF token.
namespace ClassRig {
struct Login {
    std::string name;
    std::string password;
};

// An account made with the app's "create" action.
Login makeAccount(ServerProcess& server, const std::string& name);
// The app's "login" action sent from another loopback address (as a second school behind its own
// router); gives the reply.
nlohmann::json appLoginFrom(int port, const std::string& source, const std::string& name,
                            const std::string& password);
// The app's "login" action succeeds.
bool appLogin(ServerProcess& server, const Login& login);
// A film as the app exports it (project, scene, voice, frames, timeline); gives the project id
// and its image ids.
struct Film {
    long long project = 0;
    long long sound = 0;
    std::vector<long long> images;
};
Film exportFilm(ServerProcess& server, const Login& login, const std::string& title, int frames);

// The logins on a pupils' sheet, in the order of the cards.
std::vector<std::pair<std::string, Login>> sheetLogins(const std::string& page);

class Browser {
public:
    explicit Browser(ServerProcess& server);
    bool logIn(const Login& login);
    httplib::Result get(const std::string& path);
    // A form post with the session's CSRF token (unless told not to).
    httplib::Result post(const std::string& path, httplib::Params fields = {}, bool withCsrf = true);
    std::string session;
    std::string csrf;
    std::string landing; // where the last login sent the browser

private:
    httplib::Headers headers() const;
    httplib::Client client_;
};

// The link of the newest mail that went to the operator's log (no mail command) matching
// `pattern` (its first group), or empty.
std::string linkInLog(const ServerProcess& server, const std::string& pattern);
// Opens a teacher's confirmation link as its page does (its button's post); true when it worked.
bool openTeacherLink(ServerProcess& server, const std::string& code);
// "Jeg er lærer" with that e-mail, then the mailed link: true when the account is a teacher's.
bool becomeTeacher(ServerProcess& server, Browser& browser, const std::string& email);
// Makes an account a teacher's with one class; gives the class's path.
std::string teacherWithClass(ServerProcess& server, Browser& browser, const std::string& name,
                             const std::string& className);
// The teacher adds pupils (one first name a line); gives the sheet's logins.
std::vector<std::pair<std::string, Login>> addPupils(Browser& teacher, const std::string& classPath,
                                                     const std::string& names);
// Starts a web render of the project as `starter` and follows it as `follower` (the same browser,
// or the same account through another process) until it is done: the film's address, or empty.
std::string webRender(Browser& starter, Browser& follower, long long project);
} // namespace ClassRig
