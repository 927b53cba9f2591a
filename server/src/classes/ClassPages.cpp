/*
 * Answers the web requests about classes: the teacher's pages and forms, the films and their
 * media, and the public gallery. mount ties addresses to handlers. Those under a class's number go
 * through forClass, which checks the session and the ownership and hands over a Teacher and a
 * ClassRecord; the gallery's handlers need no login and go through openGallery instead. Most
 * changes end in a redirect with a text key that the next page shows through knownMessage.
 * Handlers that delete or reset ask on a GET page first and act only on a POST with confirm=ja.
 */
#include "ClassPages.h"

#include "ActionReply.h"
#include "Clock.h"
#include "FilmTimeline.h"
#include "FrontedServer.h"
#include "InputRules.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "PupilLogins.h"
#include "RequestParams.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "TeacherConfirmations.h"
#include "ThumbnailCache.h"
#include "WebFilmActions.h"
#include "WebPages.h"
#include "WebRender.h"
#include "WebReplies.h"
#include "WebSessions.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {
// The highest id taken from an address or a form by the handlers that parse ids themselves.
// Anything above it counts as no id, and the storage is not asked.
const std::int64_t kMaxId = 1'000'000'000'000LL;
// Counted in bytes before they are written as hex, so a token in an address is 64 characters long.
const std::size_t kGalleryTokenBytes = 32;

using WebReplies::dateText;
using WebReplies::html;
using WebReplies::redirect;
using WebReplies::replyJson;
using WebReplies::secondsText;
using WebReplies::securityHeaders;
using WebReplies::sendFile;

// Has no slash at its end: callers add "/slet", "/elever/..." or "?besked=..." straight after it.
std::string classPath(const ClassRecord& record) {
    return "/vidora/klasser/" + std::to_string(record.id);
}

// Capital letters are refused as well as a wrong length, so text of another shape is neither
// digested nor looked up.
bool isGalleryToken(const std::string& text) {
    return text.size() == 2 * kGalleryTokenBytes &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Only the texts of these pages are shown back from an address: the parameter never becomes text.
Markup knownMessage(const WebPages& pages, const std::string& key) {
    // A key must have one of these prefixes and be among the texts, otherwise the page shows no
    // message. The word "error" in the key picks the look: class_error_name is shown as an error,
    // gallery_saved is not. A new message needs a key that follows both habits.
    for (const char* prefix : {"class_", "pupils_", "gallery_", "teacher_"})
        if (key.rfind(prefix, 0) == 0 && pages.texts().contains(key))
            return pages.message(key, key.find("error") != std::string::npos);
    return {};
}

// The small thumbnail of a film's first frame, as "Mine film" shows it (a list shows many):
// the values of pages/thumbnail.html for a list under `base`.
TemplateValues& withThumbnails(TemplateValues& values, const std::string& base) {
    // Changes the caller's values and returns the same object, so it must live until the page is
    // rendered. The height is for 16:9 in whole numbers: a width of 160 would give 90.
    return values.set("base", base)
        .set("thumb_width", ThumbnailCache::kWidth)
        .set("thumb_height", ThumbnailCache::kWidth * 9 / 16);
}
// A film without pictures gives an empty string and not "0", so that no template gets a picture
// number that does not exist.
std::string firstImageOf(const FilmTimeline& timeline) {
    return timeline.firstImage() > 0 ? std::to_string(timeline.firstImage()) : "";
}
} // namespace

ClassPages::ClassPages(Services services) : services_(std::move(services)) {}

void ClassPages::notFound(Response& response, bool loggedIn, const std::string& csrf) {
    WebReplies::missing(response, services_.pages, loggedIn, csrf);
}

// Wraps a member function as a handler for one class. When there is no session, forRequest has
// already written the answer, so nothing more may be sent. `changes` is true for the routes that
// alter something and goes on to the session check; a new POST route must pass true. The returned
// handler keeps `this`, so this object must outlive the server it is mounted on.
httplib::Server::Handler ClassPages::forClass(Handler handler, bool changes) {
    return [this, handler, changes](const Request& request, Response& response) {
        auto session = services_.sessions.forRequest(request, response, changes, request.method == "GET");
        if (!session) return;
        // Another teacher's class, or any class for a pupil, is not there at all.
        auto record = services_.accounts.ownClass(session->user, request.matches[1]);
        if (!record) return notFound(response, true, session->csrfToken);
        (this->*handler)(Teacher{session->user, session->csrfToken}, *record, request, response);
    };
}

void ClassPages::mount(FrontedServer& http) {
    http.Get("/vidora/klasser",
             [this](const Request& request, Response& response) { home(request, response); });
    http.Post("/vidora/klasser",
              [this](const Request& request, Response& response) { createClass(request, response); });
    http.Post("/vidora/klasser/laerer",
              [this](const Request& request, Response& response) { becomeTeacher(request, response); });
    http.Get("/vidora/klasser/bekraeft",
             [this](const Request& request, Response& response) { confirmTeacher(request, response); });
    http.Post("/vidora/klasser/bekraeft",
              [this](const Request& request, Response& response) { confirmTeacher(request, response); });
    // The groups of these patterns are read by number in the handlers: 1 is the class, 2 the
    // pupil, the film or the kind of media, and 3 the media id or the render job. Adding a group
    // in front shifts them all.
    const std::string one = R"(/vidora/klasser/(\d+))";
    const std::string pupil = one + R"(/elever/(\d+))";
    http.Get(one, forClass(&ClassPages::show, false));
    http.Post(one + "/navn", forClass(&ClassPages::rename, true));
    http.Post(one + "/arkiv", forClass(&ClassPages::archive, true));
    http.Get(one + "/slet", forClass(&ClassPages::confirmDelete, false));
    http.Post(one + "/slet", forClass(&ClassPages::remove, true));
    http.Post(one + "/elever", forClass(&ClassPages::addPupils, true));
    http.Get(pupil + "/kode", forClass(&ClassPages::confirmResetPassword, false));
    http.Post(pupil + "/kode", forClass(&ClassPages::resetPassword, true));
    http.Get(pupil + "/ud", forClass(&ClassPages::confirmTakeOut, false));
    http.Post(pupil + "/ud", forClass(&ClassPages::takeOut, true));
    http.Post(pupil + "/tilbage", forClass(&ClassPages::bringBack, true));
    http.Post(pupil + "/laas-op", forClass(&ClassPages::unlock, true));
    http.Get(pupil + "/slet", forClass(&ClassPages::confirmDeletePupil, false));
    http.Post(pupil + "/slet", forClass(&ClassPages::deletePupil, true));
    http.Get(one + R"(/film/(\d+))", forClass(&ClassPages::playPage, false));
    http.Post(one + R"(/film/(\d+)/tilbage)", forClass(&ClassPages::restoreFilm, true));
    http.Get(one + R"(/api/films/(\d+))", forClass(&ClassPages::filmState, false));
    http.Get(one + R"(/(image|sound|thumb)/(\d+))", forClass(&ClassPages::media, false));
    http.Post(one + R"(/film/(\d+)/mp4)", forClass(&ClassPages::renderStart, true));
    http.Get(one + R"(/film/(\d+)/mp4/([0-9a-f]{32}))", forClass(&ClassPages::renderProgress, false));
    http.Post(one + "/galleri", forClass(&ClassPages::saveGallery, true));
    // The pattern lets through hex of any length; openGallery holds the token to its exact length,
    // so a cut-off link gets the page for a closed gallery.
    http.Get(R"(/vidora/galleri/([0-9a-f]+))",
             [this](const Request& request, Response& response) { gallery(request, response); });
    http.Get(R"(/vidora/galleri/([0-9a-f]+)/film/(\d+))",
             [this](const Request& request, Response& response) { galleryFilm(request, response); });
    http.Get(R"(/vidora/galleri/([0-9a-f]+)/(image|sound|thumb)/(\d+))",
             [this](const Request& request, Response& response) { galleryMedia(request, response); });
    http.Get("/vidora/om", [this](const Request& request, Response& response) { about(request, response); });
}

// One address with three faces: a pupil gets a plain page with status 403, an account that is not
// a teacher's gets the form to become one, and a teacher gets the list of classes. It is mounted
// without forClass because no class is named yet.
void ClassPages::home(const Request& request, Response& response) {
    auto session = services_.sessions.current(request);
    if (!session) return redirect(response, "/vidora/login");
    const WebPages& pages = services_.pages;
    const std::string& csrf = session->csrfToken;
    const std::string role = services_.storage.roleOf(session->user.id);
    Markup body;
    if (role == "pupil")
        body = pages.render("class-pupil");
    else if (role != "teacher")
        body =
            pages.render("class-teacher", {{"csrf", csrf},
                                           {"email", session->user.email},
                                           {"message", knownMessage(pages, requestParam(request, "fejl"))}});
    else {
        TemplateList classes;
        for (const ClassRecord& record : services_.storage.classesOf(session->user.id))
            classes.push_back(
                {{"path", classPath(record)}, {"name", record.name}, {"archived", record.archived}});
        body = pages.render("classes", {{"csrf", csrf},
                                        {"classes", std::move(classes)},
                                        {"message", knownMessage(pages, requestParam(request, "fejl"))}});
    }
    html(response, pages.page("classes_title", body, "", json::object(), true, session->csrfToken),
         role == "pupil" ? 403 : 200);
}

// A pupil's account is answered here with the same 403 page as home shows, not with a redirect and
// a message.
void ClassPages::becomeTeacher(const Request& request, Response& response) {
    auto session = services_.sessions.forRequest(request, response, true);
    if (!session) return;
    auto outcome = services_.teachers.request(session->user, requestParam(request, "email"),
                                              requestParam(request, "password"), request.remote_addr);
    if (outcome.msg == "class_error_pupil") {
        response.status = 403;
        return html(response,
                    services_.pages.page("classes_title", services_.pages.render("class-pupil"), "",
                                         json::object(), true, session->csrfToken),
                    403);
    }
    // mailed is looked at before ok, since a request that still waits for the mail must lead to
    // the notice about it and not straight to the classes.
    redirect(response, outcome.mailed ? "/vidora/klasser?fejl=teacher_mail_sent"
                       : outcome.ok   ? "/vidora/klasser"
                                      : "/vidora/klasser?fejl=" + outcome.msg);
}

// Serves both the mailed link and the form on its page. Only a POST confirms, so merely opening
// the link does not use the code. No login is asked for; the token of the login form's kind, held
// in a cookie and in the form, ties the POST to the page.
void ClassPages::confirmTeacher(const Request& request, Response& response) {
    const WebPages& pages = services_.pages;
    const std::string code = requestParam(request, "kode");
    // The shape is checked first: two lowercase hex digits for each byte. A code of another shape
    // is not passed to confirm, nor written back into the form.
    const bool known = code.size() == 2 * TeacherConfirmations::kTokenBytes &&
                       code.find_first_not_of("0123456789abcdef") == std::string::npos;
    Markup note;
    if (request.method == "POST") {
        if (WebSessions::loginCsrf(request).empty())
            note = pages.message("error_session", true);
        else if (known && services_.teachers.confirm(code))
            return html(response, pages.page("teacher_confirm_title", pages.render("teacher-confirmed"), "",
                                             json::object(), false, ""));
        else
            note = pages.message("teacher_confirm_failed", true);
    } else if (!known) {
        note = pages.message("teacher_confirm_failed", true);
    }
    // Each showing of the form, also after a failure, gets a new token. The cookie and the hidden
    // field must carry the same one, or the next POST fails with error_session.
    const std::string token = Secrets::randomHex(16);
    response.set_header("Set-Cookie", services_.sessions.loginCsrfCookie(token));
    // A well-formed code is put in the form again, so that a POST that failed on its session can
    // be sent once more without going back to the mail.
    Markup body =
        pages.render("teacher-confirm", {{"csrf", token}, {"code", known ? code : ""}, {"message", note}});
    html(response, pages.page("teacher_confirm_title", body, "", json::object(), false, ""),
         note.empty() ? 200 : 400);
}

// Checks the session and the role itself, as there is no class for forClass to look up. Someone
// who is not a teacher gets the not-found page, as for a class that is not theirs.
void ClassPages::createClass(const Request& request, Response& response) {
    auto session = services_.sessions.forRequest(request, response, true);
    if (!session) return;
    if (!services_.accounts.isTeacher(session->user)) return notFound(response, true, session->csrfToken);
    auto outcome = services_.accounts.createClass(session->user, requestParam(request, "name"));
    // The message is one of the fixed keys of ClassAccounts, letters and underscores only, so it
    // can stand in the address without escaping.
    if (!outcome.ok) return redirect(response, "/vidora/klasser?fejl=" + outcome.msg);
    redirect(response, "/vidora/klasser/" + std::to_string(outcome.id));
}

// Builds the whole class page from what is stored at the moment of the call. show uses it for a
// plain visit, and saveGallery uses it to answer a POST directly, so a change must be saved before
// the call.
void ClassPages::classPage(const Teacher& teacher, const ClassRecord& record, Response& response,
                           const Markup& note) {
    const WebPages& pages = services_.pages;
    const std::string path = classPath(record);
    TemplateList pupils;
    // Fetched once for the class and searched for each pupil, instead of one question to the
    // storage for every row.
    const auto locked = services_.storage.lockedPupils(record.id);
    for (const PupilRecord& pupil : services_.storage.pupilsOf(record.id))
        // Locked after too many failed logins: the teacher sees it here and opens it again.
        pupils.push_back({{"pupil_path", path + "/elever/" + std::to_string(pupil.userId)},
                          {"first", pupil.firstName},
                          {"name", pupil.name},
                          {"locked", std::find(locked.begin(), locked.end(), pupil.userId) != locked.end()}});
    TemplateList takenOut;
    for (const PupilRecord& pupil : services_.storage.takenOutOf(record.id))
        takenOut.push_back({{"pupil_path", path + "/elever/" + std::to_string(pupil.userId)},
                            {"first", pupil.firstName},
                            {"name", pupil.name}});
    auto gallery = services_.storage.galleryOf(record.id);
    auto chosen = services_.storage.galleryFilms(record.id);
    TemplateList films;
    for (const ClassFilm& film : services_.storage.classFilms(record.id)) {
        const ProjectRecord& project = film.listing.project;
        // A timeline that cannot be read is shown as an empty film, so one bad film does not take
        // the page down. The fallback is worked out each time, needed or not, so an empty text
        // must stay a timeline that parses.
        auto timeline = FilmTimeline::parse(project.timeline).value_or(*FilmTimeline::parse(""));
        films.push_back(
            {{"id", project.id},
             {"image", firstImageOf(timeline)},
             {"title", project.title},
             {"pupil", film.pupil.firstName},
             {"seconds", secondsText(timeline.seconds())},
             {"date", dateText(film.listing.saved > 0 ? film.listing.saved : film.listing.created)},
             {"binned", project.binned != 0},
             {"in_gallery", std::find(chosen.begin(), chosen.end(), project.id) != chosen.end()}});
    }
    const std::int64_t now = services_.clock.nowSeconds();
    // A gallery that expires this very second is closed, the same bound as in openGallery, so the
    // page and the link agree.
    const bool open = gallery && gallery->enabled && gallery->expires > now;
    // Rounds the time left up to whole days: 90000 seconds left give (90000 + 86399) / 86400 = 2.
    // Without an open gallery the form suggests 14.
    int days =
        open ? static_cast<int>(std::max<std::int64_t>(1, (gallery->expires - now + 86399) / 86400)) : 14;
    // While it is open the link is shown, to copy or to look at again.
    const bool showLink = open && !gallery->token.empty();
    // The entries are evaluated from top to bottom, so any_taken_out must stand before taken_out,
    // which moves the list away. gallery_expired is true for an open gallery too, and means
    // expired only where gallery_open is false.
    TemplateValues values{
        {"path", path},
        {"csrf", teacher.csrf},
        {"name", record.name},
        {"tag", record.tag},
        {"archived", record.archived},
        {"message", note},
        {"pupils", std::move(pupils)},
        {"any_taken_out", !takenOut.empty()},
        {"taken_out", std::move(takenOut)},
        {"films", std::move(films)},
        {"gallery_open", open},
        {"gallery_until", open ? dateText(gallery->expires) : ""},
        {"gallery_expired", gallery && gallery->enabled},
        {"gallery_link",
         showLink ? services_.config.baseUrl() + "/vidora/galleri/" + gallery->token : std::string()},
        {"gallery_days", days}};
    Markup body = pages.render("class", withThumbnails(values, path));
    html(response, pages.page("class_title", body, showLink ? "gallery-link.js" : "", json::object(), true,
                              teacher.csrf));
}

void ClassPages::show(const Teacher& teacher, const ClassRecord& record, const Request& request,
                      Response& response) {
    // Topping up starts when the page is opened, so that passwords can be ready by the time the
    // names are typed and sent.
    services_.accounts.expectPupils();
    classPage(teacher, record, response, knownMessage(services_.pages, requestParam(request, "besked")));
}

void ClassPages::rename(const Teacher&, const ClassRecord& record, const Request& request,
                        Response& response) {
    auto outcome = services_.accounts.renameClass(record, requestParam(request, "name"));
    redirect(response, classPath(record) + (outcome.ok ? "" : "?besked=" + outcome.msg));
}

// Only the value "1" archives; any other value, or none, takes the class out of the archive.
// ClassAccounts::addPupils refuses an archived class.
void ClassPages::archive(const Teacher&, const ClassRecord& record, const Request& request,
                         Response& response) {
    // updateClass takes a whole record, so the change is made in a copy that keeps the name and
    // the tag as they were.
    ClassRecord changed = record;
    changed.archived = requestParam(request, "archived") == "1";
    services_.storage.updateClass(changed);
    redirect(response, classPath(record));
}

// Changes nothing. It shows how many accounts would go, and its form posts to the same address,
// where remove does the work.
void ClassPages::confirmDelete(const Teacher& teacher, const ClassRecord& record, const Request&,
                               Response& response) {
    const WebPages& pages = services_.pages;
    Markup body = pages.render("class-delete", {{"path", classPath(record) + "/slet"},
                                                {"back", classPath(record)},
                                                {"csrf", teacher.csrf},
                                                {"name", record.name},
                                                {"count", services_.storage.pupilsOf(record.id).size()}});
    html(response, pages.page("class_delete_title", body, "", json::object(), true, teacher.csrf));
}

void ClassPages::remove(const Teacher&, const ClassRecord& record, const Request& request,
                        Response& response) {
    // Without the yes, the teacher is sent back to the question and nothing is deleted.
    if (requestParam(request, "confirm") != "ja") return redirect(response, classPath(record) + "/slet");
    // The pupils must be listed before deleteClass runs, as their accounts are gone after it and
    // nobody could tell whose films to forget.
    for (const PupilRecord& pupil : services_.storage.pupilsOf(record.id))
        services_.render.forgetFilms(pupil.userId); // their MP4s go with their films
    services_.accounts.deleteClass(record);
    redirect(response, "/vidora/klasser");
}

// Writes the printed sheet as the answer to the POST itself. The clear passwords exist only in
// `logins`, since just their hashes are stored, so a redirect to a page of its own would have
// nothing to show. A lost sheet means a new password.
void ClassPages::sheet(const Teacher& teacher, const ClassRecord& record,
                       const std::vector<ClassAccounts::NewLogin>& logins, Response& response) {
    const WebPages& pages = services_.pages;
    TemplateList cards;
    for (const ClassAccounts::NewLogin& login : logins) {
        // The words apart, so that a child reads them; the gaps are only looks, not typed.
        TemplateList words;
        for (const std::string& word : PupilLogins::wordsOf(login.password))
            words.push_back({{"word", word}});
        cards.push_back({{"first", login.firstName}, {"name", login.name}, {"words", std::move(words)}});
    }
    // The address on the cards comes from the configured base address, so that must be one the
    // pupils' devices can reach.
    Markup body = pages.render("class-sheet", {{"cards", std::move(cards)},
                                               {"back", classPath(record)},
                                               {"class", record.name},
                                               {"address", services_.config.baseUrl() + "/vidora"}});
    html(response, pages.page("sheet_title", body, "sheet.js", json::object(), true, teacher.csrf));
}

void ClassPages::addPupils(const Teacher& teacher, const ClassRecord& record, const Request& request,
                           Response& response) {
    auto outcome = services_.accounts.addPupils(record, requestParam(request, "names"));
    if (!outcome.ok) return redirect(response, classPath(record) + "?besked=" + outcome.msg);
    sheet(teacher, record, outcome.logins, response);
}

// One question page for three actions. `action` is the last part of the address, shared by the GET
// that asks and the POST that acts. `textsPrefix` picks the words: "pupil_reset" gives
// pupil_reset_title, _warning, _yes and _no, so a new action needs all four texts.
void ClassPages::confirmPupil(const Teacher& teacher, const ClassRecord& record, const PupilRecord& pupil,
                              const std::string& action, const std::string& textsPrefix, Response& response) {
    const WebPages& pages = services_.pages;
    auto text = [&](const char* suffix) { return pages.text(textsPrefix + suffix); };
    Markup body =
        pages.render("pupil-confirm",
                     {{"path", classPath(record) + "/elever/" + std::to_string(pupil.userId) + "/" + action},
                      {"back", classPath(record)},
                      {"csrf", teacher.csrf},
                      {"first", pupil.firstName},
                      {"name", pupil.name},
                      {"title", text("_title")},
                      {"warning", text("_warning")},
                      {"yes", text("_yes")},
                      {"no", text("_no")}});
    // page takes the key of the title and not its text, so the name is put together again here.
    html(response, pages.page(textsPrefix + "_title", body, "", json::object(), true, teacher.csrf));
}

void ClassPages::confirmResetPassword(const Teacher& teacher, const ClassRecord& record,
                                      const Request& request, Response& response) {
    // pupilIn also compares the class, so a pupil's number under the wrong class's address is not
    // found, even when both classes belong to the teacher.
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    confirmPupil(teacher, record, *pupil, "kode", "pupil_reset", response);
}

void ClassPages::resetPassword(const Teacher& teacher, const ClassRecord& record, const Request& request,
                               Response& response) {
    // Looked up afresh and not taken over from the question page, because the pupil may have been
    // deleted or taken out in between.
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    // The old password stops at once: only when the teacher said yes.
    if (requestParam(request, "confirm") != "ja")
        return redirect(response, classPath(record) + "/elever/" + std::to_string(pupil->userId) + "/kode");
    auto outcome = services_.accounts.resetPassword(*pupil);
    // On a refusal no password was stored, and the pupil's old one keeps working.
    if (!outcome.ok) return redirect(response, classPath(record) + "?besked=" + outcome.msg);
    sheet(teacher, record, outcome.logins, response);
}

void ClassPages::confirmTakeOut(const Teacher& teacher, const ClassRecord& record, const Request& request,
                                Response& response) {
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    confirmPupil(teacher, record, *pupil, "ud", "pupil_take_out", response);
}

void ClassPages::takeOut(const Teacher& teacher, const ClassRecord& record, const Request& request,
                         Response& response) {
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    if (requestParam(request, "confirm") != "ja")
        return redirect(response, classPath(record) + "/elever/" + std::to_string(pupil->userId) + "/ud");
    // The pupil leaves the class but the account is not deleted here, which is what lets bringBack
    // undo it. The time of leaving is stored with it.
    services_.storage.removeFromClass(pupil->userId, services_.clock.nowSeconds());
    services_.log.info("classes: pupil account " + std::to_string(pupil->userId) + " taken out of class " +
                       std::to_string(record.id));
    redirect(response, classPath(record) + "?besked=pupils_taken_out");
}

// Searches the class's list of pupils taken out rather than asking pupilIn, which finds those who
// belong to the class now. An id that is not on the list, such as one already brought back, gives
// the not-found page.
void ClassPages::bringBack(const Teacher& teacher, const ClassRecord& record, const Request& request,
                           Response& response) {
    auto id = InputRules::positiveId(request.matches[2], kMaxId);
    auto out = services_.storage.takenOutOf(record.id);
    auto pupil =
        std::find_if(out.begin(), out.end(), [&](const PupilRecord& p) { return id && p.userId == *id; });
    if (pupil == out.end()) return notFound(response, true, teacher.csrf);
    services_.storage.bringBack(pupil->userId);
    services_.log.info("classes: pupil account " + std::to_string(pupil->userId) + " back in class " +
                       std::to_string(record.id));
    redirect(response, classPath(record) + "?besked=pupils_brought_back");
}

// Acts on the POST alone, as bringBack does, with no question page before it.
void ClassPages::unlock(const Teacher& teacher, const ClassRecord& record, const Request& request,
                        Response& response) {
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    services_.accounts.unlock(*pupil);
    redirect(response, classPath(record) + "?besked=pupils_unlocked");
}

void ClassPages::confirmDeletePupil(const Teacher& teacher, const ClassRecord& record, const Request& request,
                                    Response& response) {
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    confirmPupil(teacher, record, *pupil, "slet", "pupil_delete", response);
}

void ClassPages::deletePupil(const Teacher& teacher, const ClassRecord& record, const Request& request,
                             Response& response) {
    auto pupil = services_.accounts.pupilIn(record, request.matches[2]);
    if (!pupil) return notFound(response, true, teacher.csrf);
    if (requestParam(request, "confirm") != "ja")
        return redirect(response, classPath(record) + "/elever/" + std::to_string(pupil->userId) + "/slet");
    // Done while the account still exists, in the same order as in remove: first the rendered
    // films, then the account that owned them.
    services_.render.forgetFilms(pupil->userId);
    services_.accounts.deletePupil(*pupil);
    redirect(response, classPath(record) + "?besked=pupils_deleted");
}

// A film belongs to a class only through its owner, so the way goes from project to pupil to
// class, and a break at any step gives an empty answer. Binned films are found too: restoreFilm
// needs them, and galleryFilm sorts them out itself. Only the project and the pupil are filled in;
// the listing's other fields are placeholders.
std::optional<ClassFilm> ClassPages::filmOf(const ClassRecord& record, const std::string& projectId) {
    auto id = InputRules::positiveId(projectId, kMaxId);
    auto project = id ? services_.storage.findProject(*id) : std::nullopt;
    if (!project) return std::nullopt;
    auto pupil = services_.storage.findPupil(project->ownerId);
    if (!pupil || pupil->classId != record.id) return std::nullopt;
    return ClassFilm{ProjectListing{*project, 0, 0, std::nullopt}, *pupil};
}

// Shared by the teacher's page and the gallery. `base` decides which media routes are used: both
// /vidora/klasser/N and /vidora/galleri/TOKEN have /image, /sound and /thumb below them, each with
// its own checks. The routes for MP4 exist only below a class, so `mp4` must be false for a
// gallery.
void ClassPages::playerPage(Response& response, const ProjectRecord& project, const std::string& base,
                            const std::string& heading, const std::string& back, bool mp4, bool loggedIn,
                            const std::string& csrf) {
    const WebPages& pages = services_.pages;
    json data = {{"film", WebFilmActions::state(project)},
                 {"base", base},
                 {"texts", pages.texts()},
                 {"csrf", csrf},
                 {"mp4", mp4}};
    auto timeline = FilmTimeline::parse(project.timeline).value_or(*FilmTimeline::parse(""));
    // As on the film page: the first picture is asked for while the scripts load, and the
    // player's fetch of it takes this answer.
    Markup body = pages.render("class-play", {{"heading", heading},
                                              {"player_label", heading},
                                              {"first_image", firstImageOf(timeline)},
                                              {"base", base},
                                              {"back", back},
                                              {"mp4", mp4}});
    html(response, pages.page("film_title", body, "class-film.js", data, loggedIn, csrf));
}

// Also plays a film from the pupil's bin, so that the teacher can look at it before restoring it.
void ClassPages::playPage(const Teacher& teacher, const ClassRecord& record, const Request& request,
                          Response& response) {
    auto film = filmOf(record, request.matches[2]);
    if (!film) return notFound(response, true, teacher.csrf);
    const ProjectRecord& project = film->listing.project;
    playerPage(response, project, classPath(record), film->pupil.firstName + ": " + project.title,
               classPath(record), true, true, teacher.csrf);
}

void ClassPages::restoreFilm(const Teacher& teacher, const ClassRecord& record, const Request& request,
                             Response& response) {
    auto film = filmOf(record, request.matches[2]);
    if (!film) return notFound(response, true, teacher.csrf);
    const ProjectRecord& project = film->listing.project;
    // Already back (another tab, or the pupil): the page says the same.
    if (project.binned != 0) services_.storage.restoreProject(project.id, project.ownerId);
    redirect(response, classPath(record) + "?besked=class_film_restored");
}

// Gives the film's state as JSON, made by the same function that fills the player page, so both
// have the same shape.
void ClassPages::filmState(const Teacher& teacher, const ClassRecord& record, const Request& request,
                           Response& response) {
    auto film = filmOf(record, request.matches[2]);
    if (!film) return notFound(response, true, teacher.csrf);
    json reply = ActionReply::success();
    reply["film"] = WebFilmActions::state(film->listing.project);
    replyJson(response, reply);
}

// Media are checked by their owner: the file must belong to a pupil who is in this class now. The
// film it was made for does not matter here, unlike in galleryMedia.
void ClassPages::media(const Teacher& teacher, const ClassRecord& record, const Request& request,
                       Response& response) {
    // A thumbnail is asked for by its image's id, so "thumb" takes the image's way here and parts
    // from it only in mediaBody.
    const bool image = request.matches[2] != "sound";
    auto id = InputRules::positiveId(request.matches[3], kMaxId);
    auto found = !id     ? std::nullopt
                 : image ? services_.storage.findImage(*id)
                         : services_.storage.findSound(*id);
    auto owner = found ? services_.storage.findPupil(found->ownerId) : std::nullopt;
    // The owner is tested first, and there is one only when the file's record was found, so found
    // can be read in the last test. A path that is not plainly relative is treated as a missing
    // file.
    if (!owner || owner->classId != record.id || !InputRules::isSafeRelativePath(found->file))
        return notFound(response, true, teacher.csrf);
    auto body = mediaBody(request.matches[2], found->file);
    if (!body) return notFound(response, true, teacher.csrf);
    WebReplies::sendStored(response, body, image ? "image/jpeg" : "audio/wav");
}

// The film is rendered in the pupil's name, which is why the pupil's user record is fetched.
// Failures are JSON with status 404, not the HTML page that other handlers send, because the
// caller expects JSON.
void ClassPages::renderStart(const Teacher& teacher, const ClassRecord& record, const Request& request,
                             Response& response) {
    auto film = filmOf(record, request.matches[2]);
    auto pupil = film ? services_.storage.findUserById(film->pupil.userId) : std::nullopt;
    if (!pupil) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    (void)teacher;
    replyJson(response, services_.render.start(*pupil, film->listing.project));
}

// Asks with the same user that renderStart passed, so a job is looked up under the pupil and not
// under the teacher. The film in the address must still belong to the class, also while the job is
// running.
void ClassPages::renderProgress(const Teacher&, const ClassRecord& record, const Request& request,
                                Response& response) {
    auto film = filmOf(record, request.matches[2]);
    auto pupil = film ? services_.storage.findUserById(film->pupil.userId) : std::nullopt;
    if (!pupil) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    json reply = services_.render.progress(*pupil, request.matches[3]);
    replyJson(response, reply, ActionReply::isSuccess(reply) ? 200 : 404);
}

// Saves the chosen films and whether the gallery is open, for how long and under which link. The
// films are stored first, so the choice is kept even when the number of days is then refused.
void ClassPages::saveGallery(const Teacher& teacher, const ClassRecord& record, const Request& request,
                             Response& response) {
    std::vector<std::int64_t> films;
    // The form sends one "film" field for each ticked film. Values that are no ids are skipped,
    // and no field at all empties the choice. Class and bin are looked at when the gallery is
    // shown, so later changes to a film count at once.
    for (std::size_t i = 0; i < request.get_param_value_count("film"); ++i)
        if (auto id = InputRules::positiveId(request.get_param_value("film", i), kMaxId))
            films.push_back(*id);
    services_.storage.setGalleryFilms(record.id, films);

    const bool on = requestParam(request, "enabled") == "1";
    // Days matter only when the gallery is to be open; closing works with an empty or wrong
    // number.
    auto days = InputRules::positiveId(requestParam(request, "days"), kMaxGalleryDays);
    if (on && !days) return redirect(response, classPath(record) + "?besked=gallery_error_days");
    // A class that never had a gallery starts from a closed record with no digest and no link.
    auto gallery =
        services_.storage.galleryOf(record.id).value_or(GalleryRecord{record.id, "", false, 0, ""});
    const std::int64_t now = services_.clock.nowSeconds();
    // Must be read before enabled and expires are changed below. A gallery that ran out counts as
    // closed, so opening it again makes a new link.
    const bool wasOpen = gallery.enabled && gallery.expires > now;
    std::string token;
    // A gallery opened anew, or a new link asked for, gets a fresh token: an old link stays dead.
    if (on && (!wasOpen || requestParam(request, "newlink") == "1")) {
        token = Secrets::randomHex(kGalleryTokenBytes);
        // Visitors are found by the digest, while the token itself is kept for the teacher's page
        // to show the link. The two must be changed together.
        gallery.tokenDigest = Secrets::digest(token);
        gallery.token = token;
    }
    if (!on) gallery.token.clear(); // a closed gallery's link never opens again
    // A gallery saved as closed before it was ever open gets the digest of a random token that is
    // thrown away, so the field is filled but no known link leads to it.
    if (gallery.tokenDigest.empty())
        gallery.tokenDigest = Secrets::digest(Secrets::randomHex(kGalleryTokenBytes));
    gallery.enabled = on;
    // Counted from now and not from the old end: saving an open gallery with 14 days gives it 14 *
    // 86400 = 1209600 seconds from this moment. Closing leaves the old time as it was.
    if (on) gallery.expires = now + *days * 86400;
    services_.storage.saveGallery(gallery);
    services_.log.info("classes: gallery of class " + std::to_string(record.id) + (on ? " on" : " off"));
    // With no new token a redirect is enough. A new link is shown at once on the page written
    // below, which reads the gallery back from the storage.
    if (token.empty()) return redirect(response, classPath(record) + "?besked=gallery_saved");
    classPage(teacher, record, response, knownMessage(services_.pages, "gallery_new_link"));
}

// The one gate to the public pages and their media. It runs on every request, so closing a gallery
// or passing its end also stops pages that are already open from fetching more.
std::optional<GalleryRecord> ClassPages::openGallery(const std::string& token) {
    if (!isGalleryToken(token)) return std::nullopt;
    auto gallery = services_.storage.findGallery(Secrets::digest(token));
    if (!gallery || !gallery->enabled || gallery->expires <= services_.clock.nowSeconds())
        return std::nullopt;
    return gallery;
}

// Shows the chosen films by starting from the films of the class, so a chosen id from elsewhere
// does not appear. The page is made as for a visitor without a login, even when the browser has a
// session.
void ClassPages::gallery(const Request& request, Response& response) {
    const std::string token = request.matches[1];
    auto gallery = openGallery(token);
    auto record = gallery ? services_.storage.findClass(gallery->classId) : std::nullopt;
    if (!record) return galleryClosed(response);
    const WebPages& pages = services_.pages;
    const std::string base = "/vidora/galleri/" + token;
    auto chosen = services_.storage.galleryFilms(record->id);
    TemplateList films;
    for (const ClassFilm& film : services_.storage.classFilms(record->id)) {
        const ProjectRecord& project = film.listing.project;
        // A film in the bin stays among the chosen ones but is left out, so it is shown again if
        // it is restored.
        if (project.binned != 0 || std::find(chosen.begin(), chosen.end(), project.id) == chosen.end())
            continue;
        auto timeline = FilmTimeline::parse(project.timeline).value_or(*FilmTimeline::parse(""));
        // First names only: a gallery never shows a login name.
        films.push_back({{"id", project.id},
                         {"image", firstImageOf(timeline)},
                         {"title", project.title},
                         {"pupil", PupilLogins::shownName(film.pupil.firstName)},
                         {"seconds", secondsText(timeline.seconds())}});
    }
    TemplateValues values{{"name", record->name}, {"films", std::move(films)}};
    Markup body = pages.render("gallery", withThumbnails(values, base));
    // Asks search engines not to list the page, as anyone with the address can open it.
    response.set_header("X-Robots-Tag", "noindex");
    html(response, pages.page("gallery_title", body, "", json::object(), false, ""));
}

// A bad or closed link is told apart from a missing film: the first gets the page for a closed
// gallery, the second the not-found page. A film must be chosen, out of the bin and by a pupil
// still in the class.
void ClassPages::galleryFilm(const Request& request, Response& response) {
    const std::string token = request.matches[1];
    auto gallery = openGallery(token);
    auto record = gallery ? services_.storage.findClass(gallery->classId) : std::nullopt;
    auto film = record ? filmOf(*record, request.matches[2]) : std::nullopt;
    auto chosen = record ? services_.storage.galleryFilms(record->id) : std::vector<std::int64_t>{};
    if (!record) return galleryClosed(response);
    if (!film || film->listing.project.binned != 0 ||
        std::find(chosen.begin(), chosen.end(), film->listing.project.id) == chosen.end())
        return notFound(response, false, "");
    const std::string base = "/vidora/galleri/" + token;
    response.set_header("X-Robots-Tag", "noindex");
    // The base is also the way back, to the gallery's list. With mp4 false and an empty token for
    // forms, the page offers nothing that would need a login.
    playerPage(response, film->listing.project, base,
               PupilLogins::shownName(film->pupil.firstName) + ": " + film->listing.project.title, base,
               false, false, "");
}

// An unknown token, a closed gallery, one that has run out and one whose class is gone all end
// here with the same 404, so the visitor does not learn which it was.
void ClassPages::galleryClosed(Response& response) {
    const WebPages& pages = services_.pages;
    response.set_header("X-Robots-Tag", "noindex");
    html(response,
         pages.page("gallery_closed_title", pages.render("gallery-closed"), "", json::object(), false, ""),
         404);
}

// Unlike the two pages, a closed gallery gives the plain not-found answer here, since the request
// is for a file and not for a page.
void ClassPages::galleryMedia(const Request& request, Response& response) {
    auto gallery = openGallery(request.matches[1]);
    if (!gallery) return notFound(response, false, "");
    const bool image = request.matches[2] != "sound";
    auto id = InputRules::positiveId(request.matches[3], kMaxId);
    auto found = !id     ? std::nullopt
                 : image ? services_.storage.findImage(*id)
                         : services_.storage.findSound(*id);
    if (!found || !InputRules::isSafeRelativePath(found->file)) return notFound(response, false, "");
    // Only the pictures and voices of the chosen films, of pupils still in the class.
    bool shown = false;
    // Looks for a chosen film that lets this file be shown. A picture must have been stored for
    // that film. A sound must be the voice its timeline uses now: if film 12 uses voice 7, sound 7
    // is sent and another recording by the same pupil is not.
    for (std::int64_t projectId : services_.storage.galleryFilms(gallery->classId)) {
        auto project = services_.storage.findProject(projectId);
        if (!project || project->ownerId != found->ownerId || project->binned != 0) continue;
        auto pupil = services_.storage.findPupil(project->ownerId);
        if (!pupil || pupil->classId != gallery->classId) continue;
        if (image ? found->projectId == projectId
                  : FilmTimeline::parse(project->timeline).value_or(*FilmTimeline::parse("")).voiceId() ==
                        found->id)
            shown = true;
    }
    // The file is read only after a film has allowed it.
    auto body = shown ? mediaBody(request.matches[2], found->file) : std::nullopt;
    if (!body) return notFound(response, false, "");
    WebReplies::sendStored(response, body, image ? "image/jpeg" : "audio/wav");
}

// Adds the name to a folder as it stands, so callers must have tested it with isSafeRelativePath,
// as both do. Thumbnails come from the cache by the image's file name. Any kind but "thumb" and
// "image" is read as a sound; the routes let through only those three.
std::optional<std::string> ClassPages::mediaBody(const std::string& kind, const std::string& file) {
    if (kind == "thumb") return services_.thumbs.pictureFor(file);
    return services_.media.read(std::string(kind == "image" ? "media/images/" : "media/sounds/") + file);
}

// Open to everyone. The session only decides whether the page is drawn as logged in, so its
// absence leads to no redirect.
void ClassPages::about(const Request& request, Response& response) {
    auto session = services_.sessions.current(request);
    const WebPages& pages = services_.pages;
    html(response, pages.page("about_title", pages.render("about"), "", json::object(), session.has_value(),
                              session ? session->csrfToken : ""));
}
