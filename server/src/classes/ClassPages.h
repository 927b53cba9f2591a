#pragma once

#include "ClassAccounts.h"
#include "Storage.h"

#include "Markup.h"

#include <httplib.h>

#include <optional>
#include <string>

class MediaStore;

class Clock;
class FrontedServer;
class OperatorLog;
class TeacherConfirmations;
class ThumbnailCache;
class WebPages;
class WebRender;
class WebSessions;
struct ServerConfig;

// The teacher's side of the web version under /vidora/klasser, the class's gallery under
// /vidora/galleri and the page about VIDORA. Every class route needs a session of the class's
// teacher (anyone else gets "not found", as for another account's film), every change its CSRF
// token. A gallery needs no login: only its token, while the teacher keeps it on and unexpired.
class ClassPages {
public:
    struct Services {
        Storage& storage;
        ClassAccounts& accounts;
        WebSessions& sessions;
        const WebPages& pages;
        WebRender& render;
        Clock& clock;
        OperatorLog& log;
        const ServerConfig& config;
        MediaStore& media;
        ThumbnailCache& thumbs;
        TeacherConfirmations& teachers;
    };
    explicit ClassPages(Services services);

    void mount(FrontedServer& http);

    static constexpr int kMaxGalleryDays = 90;

private:
    using Request = httplib::Request;
    using Response = httplib::Response;
    struct Teacher {
        UserRecord user;
        std::string csrf;
    };
    using Handler = void (ClassPages::*)(const Teacher&, const ClassRecord&, const Request&, Response&);

    // Runs the handler for the session's own class (matches[1]); a change needs the CSRF token.
    httplib::Server::Handler forClass(Handler handler, bool changes);
    void home(const Request& request, Response& response);
    void becomeTeacher(const Request& request, Response& response);
    // The page of the mailed link (a button, so that no mail scanner that opens links confirms)
    // and the button's post.
    void confirmTeacher(const Request& request, Response& response);
    void createClass(const Request& request, Response& response);
    void classPage(const Teacher& teacher, const ClassRecord& record, Response& response,
                   const Markup& message);
    void show(const Teacher&, const ClassRecord&, const Request&, Response&);
    void rename(const Teacher&, const ClassRecord&, const Request&, Response&);
    void archive(const Teacher&, const ClassRecord&, const Request&, Response&);
    void confirmDelete(const Teacher&, const ClassRecord&, const Request&, Response&);
    void remove(const Teacher&, const ClassRecord&, const Request&, Response&);
    void addPupils(const Teacher&, const ClassRecord&, const Request&, Response&);
    void resetPassword(const Teacher&, const ClassRecord&, const Request&, Response&);
    void confirmResetPassword(const Teacher&, const ClassRecord&, const Request&, Response&);
    void confirmTakeOut(const Teacher&, const ClassRecord&, const Request&, Response&);
    void takeOut(const Teacher&, const ClassRecord&, const Request&, Response&);
    void bringBack(const Teacher&, const ClassRecord&, const Request&, Response&);
    void unlock(const Teacher&, const ClassRecord&, const Request&, Response&);
    void confirmDeletePupil(const Teacher&, const ClassRecord&, const Request&, Response&);
    void deletePupil(const Teacher&, const ClassRecord&, const Request&, Response&);
    void playPage(const Teacher&, const ClassRecord&, const Request&, Response&);
    // A pupil's film brought back from the pupil's recycle bin.
    void restoreFilm(const Teacher&, const ClassRecord&, const Request&, Response&);
    void filmState(const Teacher&, const ClassRecord&, const Request&, Response&);
    void media(const Teacher&, const ClassRecord&, const Request&, Response&);
    void renderStart(const Teacher&, const ClassRecord&, const Request&, Response&);
    void renderProgress(const Teacher&, const ClassRecord&, const Request&, Response&);
    void saveGallery(const Teacher&, const ClassRecord&, const Request&, Response&);
    void gallery(const Request& request, Response& response);
    void galleryFilm(const Request& request, Response& response);
    void galleryMedia(const Request& request, Response& response);
    // Where a frame ("image"), its thumbnail ("thumb", made when first asked for) or a voice
    // ("sound") stored as `file` is; nothing when the thumbnail cannot be made.
    std::optional<std::string> mediaBody(const std::string& kind, const std::string& file);
    void about(const Request& request, Response& response);

    // The question before a change to a pupil that cannot be undone: the safe answer first, with
    // the focus; `action` is the last part of the pupil's address the yes posts to.
    void confirmPupil(const Teacher& teacher, const ClassRecord& record, const PupilRecord& pupil,
                      const std::string& action, const std::string& textsPrefix, Response& response);
    // The closed gallery's page, also for a link that never was: a stranger learns that much.
    void galleryClosed(Response& response);
    void sheet(const Teacher& teacher, const ClassRecord& record,
               const std::vector<ClassAccounts::NewLogin>& logins, Response& response);
    // The class's film with that id (a pupil's in the class), or nothing.
    std::optional<ClassFilm> filmOf(const ClassRecord& record, const std::string& projectId);
    // The gallery the token opens now, or nothing.
    std::optional<GalleryRecord> openGallery(const std::string& token);
    void playerPage(Response& response, const ProjectRecord& project, const std::string& base,
                    const std::string& heading, const std::string& back, bool mp4, bool loggedIn,
                    const std::string& csrf);
    void notFound(Response& response, bool loggedIn, const std::string& csrf);

    Services services_;
};
