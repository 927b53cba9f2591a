#pragma once

#include "BrowserStudio.h"
#include "ClassAccounts.h"
#include "ClassPages.h"
#include "ListPageCache.h"
#include "ListingSummaries.h"
#include "RenderQueue.h"
#include "StaticFileCache.h"
#include "TeacherConfirmations.h"
#include "ThumbnailCache.h"
#include "WebFilmActions.h"
#include "WebPages.h"
#include "WebRender.h"
#include "WebSessions.h"

#include <httplib.h>

#include <memory>
#include <mutex>

class AccountService;
class FrontedServer;
class Clock;
class FilmCatalog;
class HashingGate;
class Limiter;
class MailSender;
class MediaStore;
class OperatorLog;
class RenderFolders;
class Secrets;
class Storage;
struct ServerConfig;

// The web version of the studio under /vidora: log in with the app's account, the list of the
// account's exported films, playing and editing a film, its MP4, and the tutorial films. Every
// route but the login, the tutorial films and the served files needs a session, every change its
// CSRF token, and every film, frame and sound is the session's own.
class WebVersion {
public:
    struct Services {
        Storage& storage;
        AccountService& accounts;
        Limiter& accountAttempts; // per address, shared with the app's create and forgot
        Clock& clock;
        OperatorLog& log;
        const ServerConfig& config;
        RenderFolders& folders;
        RenderQueue& queue;
        const FilmCatalog& catalog;
        Secrets& secrets;
        HashingGate& batchHashing; // a teacher's batches of pupils' passwords
        MailSender& mail;
        MediaStore& media;
    };
    explicit WebVersion(Services services);

    void mount(FrontedServer& http);
    // The web version's page of an address that is not there: its header and a way on.
    void notFound(const httplib::Request& request, httplib::Response& response);

private:
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Session = WebSessions::Session;

    // The login form, with the message of `messageKey` (a failed login's, or the logout's).
    void loginPage(const Request& request, Response& response, const std::string& name,
                   const std::string& messageKey);
    void login(const Request& request, Response& response);
    void forgot(const Request& request, Response& response);
    void logout(const Request& request, Response& response);
    void logoutEverywhere(const Session& session, const Request& request, Response& response);
    void mine(const Session& session, const Request& request, Response& response);
    // The list's body; `complete` turns false when it kept a summary (which moves the version).
    Markup listBody(const Session& session, bool& complete);
    void film(const Session& session, const Request& request, Response& response);
    void films(const Request& request, Response& response);
    const CompressedText& filmsBody();
    std::string makeFilmsBody() const;
    void filmState(const Session& session, const Request& request, Response& response);
    void filmEdit(const Session& session, const Request& request, Response& response);
    void filmDelete(const Session& session, const Request& request, Response& response);
    void filmUndo(const Session& session, const Request& request, Response& response);
    void filmBin(const Session& session, const Request& request, Response& response);
    // The recycle bin of "Mine film": its list, bringing a film back, deleting one for good.
    void binPage(const Session& session, const Request& request, Response& response);
    void binRestore(const Session& session, const Request& request, Response& response);
    void binDelete(const Session& session, const Request& request, Response& response);
    void renderStart(const Session& session, const Request& request, Response& response);
    void renderProgress(const Session& session, const Request& request, Response& response);
    void image(const Session& session, const Request& request, Response& response);
    void thumb(const Session& session, const Request& request, Response& response);
    void sound(const Session& session, const Request& request, Response& response);
    // A page around a kept body: only the frame (the session's CSRF token) is compressed anew.
    void framed(const Request& request, Response& response, const std::string& titleKey,
                const CompressedText& body, bool loggedIn, const std::string& csrf);
    void staticFile(const Request& request, Response& response, const std::string& path,
                    const std::string& type, const char* caching);
    std::string homeOf(const UserRecord& user); // where a login lands
    // The handler runs only with a session: pages send the browser to the login, the rest
    // answer 401; a change also needs the session's CSRF token (403 without).
    httplib::Server::Handler withSession(void (WebVersion::*handler)(const Session&, const Request&,
                                                                     Response&),
                                         bool page, bool changes);

    Services services_;
    std::string soundsDir_;
    WebSessions sessions_;
    ThumbnailCache thumbs_;
    WebPages pages_;
    WebFilmActions filmActions_;
    WebRender render_;
    ClassAccounts classAccounts_;
    TeacherConfirmations teachers_;
    ClassPages classPages_;
    ListingSummaries summaries_;
    ListPageCache listPages_;
    // "Glemt kode" looks the address up and mails after the page has answered, so that neither
    // the answer nor its time tells whether the address is known; one at a time, a few waiting.
    RenderQueue forgotten_{1, kForgotWaiting};
    static constexpr int kForgotWaiting = 32;
    StaticFileCache statics_;
    std::once_flag filmsMade_;
    std::unique_ptr<const CompressedText> filmsBody_; // the tutorial films' list, once made
    BrowserStudio studio_;
};
