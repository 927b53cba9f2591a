/*
 * Registers the routes under /vidora and answers them with HTML pages, JSON replies or stored
 * media. A request enters through mount; the routes of a logged-in account pass through
 * withSession, which hands the handler a session, while the login, forgotten-password, logout and
 * tutorial routes look at the request themselves. Handlers fetch the film or file named in the
 * address for the session's user, let the film, render or account services do the work, and turn
 * the result into a reply. Two bodies are kept compressed between requests, the account's film
 * list and the tutorial list, and framed puts the page around them for each session.
 */
#include "WebVersion.h"

#include "AccountService.h"
#include "ActionReply.h"
#include "ClientAddress.h"
#include "Clock.h"
#include "CompressedReplies.h"
#include "FilmCatalog.h"
#include "FilmTimeline.h"
#include "FrontedServer.h"
#include "InputRules.h"
#include "Limiter.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "RequestParams.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "WebReplies.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using nlohmann::json;

namespace {
using WebReplies::dateText;
using WebReplies::html;
using WebReplies::missing;
using WebReplies::redirect;
using WebReplies::replyJson;
using WebReplies::secondsText;
using WebReplies::securityHeaders;
using WebReplies::sendFile;

// The message of a failed login, as the web version says it.
std::string loginErrorKey(const AccountOutcome& outcome) {
    // The order decides the message when several flags are set: busy wins over locked, and locked
    // over too many tries. Whatever is left reads as "not found", a wrong password included, and
    // that key also makes loginPage show the pupil hint.
    if (outcome.busy) return "error_busy";
    if (outcome.locked) return "login_error_locked";
    if (outcome.msg == "alert_login_toomany") return "login_error_toomany";
    return "login_error_usernotfound";
}
} // namespace

// Members are built in the order the header declares them, not in the order written here.
// classPages_ and studio_ receive sessions_, pages_ and other members, and render_ receives
// soundsDir_, so those must stay declared before their users. The rfind(..., 0) == 0 test is a
// "starts with": it tells the sessions whether the base address is https.
WebVersion::WebVersion(Services services)
    : services_(services), soundsDir_(services.config.soundsDir),
      sessions_(services.storage, services.clock, services.config.baseUrl().rfind("https://", 0) == 0),
      thumbs_(services.config.ffmpeg, services.media, services.config.scratchDir(), services.log,
              std::thread::hardware_concurrency()),
      pages_(services.config.webDir),
      filmActions_(services.storage, services.clock, services.log, services.media),
      render_(services.folders, services.queue, services.clock, services.log, services.config, services.media,
              soundsDir_, services.storage),
      classAccounts_(services.storage, services.secrets, services.batchHashing, services.clock, services.log,
                     services.media, static_cast<std::size_t>(services.config.pupilPasswordStock),
                     services.config.hashingHoldFile),
      teachers_(services.storage, services.accounts, services.mail, services.clock, services.log,
                services.config),
      classPages_({services.storage, classAccounts_, sessions_, pages_, render_, services.clock, services.log,
                   services.config, services.media, thumbs_, teachers_}),
      studio_({services.storage, sessions_, pages_, filmActions_, services.clock, services.log,
               services.config, services.media}) {}

// The page is rendered in two halves, before and after the body, so that the kept body goes
// between them untouched. The halves carry the session's CSRF token and login state, so the
// finished page is marked no-store, while the body must hold nothing that belongs to one session.
void WebVersion::framed(const Request& request, Response& response, const std::string& titleKey,
                        const CompressedText& body, bool loggedIn, const std::string& csrf) {
    securityHeaders(response);
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    auto [before, after] = pages_.frame(titleKey, "", json::object(), loggedIn, csrf);
    const std::string type = "text/html; charset=utf-8";
    // The body is kept as plain text and as a gzip piece, so a browser that takes gzip gets that
    // and any other gets plain text, even if it would accept a different compression.
    if (TextCompression::accepted(request.get_header_value("Accept-Encoding")).gzip) {
        TextCompression::Piece head = TextCompression::piece(before, 1);
        TextCompression::Piece tail = TextCompression::piece(after, 1);
        // The pieces must be joined in page order, since the unpacked stream has to equal before +
        // body.text + after, the same text the plain branch sends.
        return CompressedReplies::send(
            response, std::make_shared<const std::string>(TextCompression::gzip({&head, &body.gzip, &tail})),
            type, "gzip");
    }
    CompressedReplies::send(response, std::make_shared<const std::string>(before + body.text + after), type,
                            "");
}

void WebVersion::staticFile(const Request& request, Response& response, const std::string& path,
                            const std::string& type, const char* caching) {
    // The content type decides whether the cache is asked for compressed forms too. The security
    // headers are set before the test for a file that is not there, so the 404 carries them as
    // well; that 404 has no page in it.
    auto file = statics_.get(path, TextCompression::compressible(type));
    securityHeaders(response);
    if (!file) {
        response.status = 404;
        return;
    }
    response.set_header("Cache-Control", caching);
    CompressedReplies::sendBest(request, response, type, file->identity, file->gzip, file->brotli);
}

// Works with or without a login: without a session the page is drawn as logged out, with no token.
void WebVersion::notFound(const Request& request, Response& response) {
    auto session = sessions_.current(request);
    missing(response, pages_, session.has_value(), session ? session->csrfToken : "");
}

// The role is asked of storage at each call, so a changed role takes effect at the next redirect.
// Every role but "teacher" lands on the film list.
std::string WebVersion::homeOf(const UserRecord& user) {
    // A teacher's own page is the classes; "Mine film" is a link away.
    return services_.storage.roleOf(user.id) == "teacher" ? "/vidora/klasser" : "/vidora/mine";
}

// Wraps a member handler so that it runs after the session check. When forRequest gives no session
// it has already written the answer, so the lambda must leave the response alone. Mind the order
// of the two flags: this function takes page, then changes, while forRequest takes changes, then
// page, and the compiler would not notice a swap. The lambda holds this, so the object must
// outlive the routes.
httplib::Server::Handler WebVersion::withSession(void (WebVersion::*handler)(const Session&, const Request&,
                                                                             Response&),
                                                 bool page, bool changes) {
    return [this, handler, page, changes](const Request& request, Response& response) {
        if (auto session = sessions_.forRequest(request, response, changes, page))
            (this->*handler)(*session, request, response);
    };
}

// Handlers read the id from request.matches[1], so in a route with an id it must stay the first
// group in parentheses. A new route that changes something for a logged-in account needs true as
// the last argument of withSession, or it runs without a CSRF check.
void WebVersion::mount(FrontedServer& http) {
    auto home = [this](const Request& request, Response& response) {
        auto session = sessions_.current(request);
        redirect(response, session ? homeOf(session->user) : "/vidora/login");
    };
    http.Get("/vidora", home);
    http.Get("/vidora/", home);
    http.Get("/vidora/login", [this](const Request& request, Response& response) {
        // Somebody already logged in is sent on and does not see the form. Otherwise "ud" picks
        // the news to show: logout redirects here with 1, logoutEverywhere with alle, and any
        // other value shows no message.
        if (auto session = sessions_.current(request)) return redirect(response, homeOf(session->user));
        const std::string out = requestParam(request, "ud");
        loginPage(request, response, "",
                  out == "1"      ? "logout_done"
                  : out == "alle" ? "logout_everywhere_done"
                                  : "");
    });
    http.Post("/vidora/login",
              [this](const Request& request, Response& response) { login(request, response); });
    http.Get("/vidora/glemt",
             [this](const Request& request, Response& response) { forgot(request, response); });
    http.Post("/vidora/glemt",
              [this](const Request& request, Response& response) { forgot(request, response); });
    // Mounted without withSession, because a logout without a session should simply lead to the
    // login page; logout therefore checks the token itself.
    http.Post("/vidora/logout",
              [this](const Request& request, Response& response) { logout(request, response); });
    http.Post("/vidora/logout/alle", withSession(&WebVersion::logoutEverywhere, false, true));
    http.Get("/vidora/mine", withSession(&WebVersion::mine, true, false));
    http.Get(R"(/vidora/mine/(\d+))", withSession(&WebVersion::film, true, false));
    http.Get(R"(/vidora/api/films/(\d+))", withSession(&WebVersion::filmState, false, false));
    http.Post(R"(/vidora/api/films/(\d+)/edit)", withSession(&WebVersion::filmEdit, false, true));
    http.Post(R"(/vidora/api/films/(\d+)/delete)", withSession(&WebVersion::filmDelete, false, true));
    http.Post(R"(/vidora/api/films/(\d+)/undo)", withSession(&WebVersion::filmUndo, false, true));
    http.Post(R"(/vidora/api/films/(\d+)/bin)", withSession(&WebVersion::filmBin, false, true));
    http.Get("/vidora/mine/papirkurv", withSession(&WebVersion::binPage, true, false));
    http.Post(R"(/vidora/mine/papirkurv/(\d+)/tilbage)", withSession(&WebVersion::binRestore, true, true));
    // The GET and the POST share binDelete. The GET passes no CSRF check, so the handler must look
    // at the method before it deletes anything.
    http.Get(R"(/vidora/mine/papirkurv/(\d+)/slet)", withSession(&WebVersion::binDelete, true, false));
    http.Post(R"(/vidora/mine/papirkurv/(\d+)/slet)", withSession(&WebVersion::binDelete, true, true));
    http.Post(R"(/vidora/api/films/(\d+)/render)", withSession(&WebVersion::renderStart, false, true));
    http.Get(R"(/vidora/api/render/([0-9a-f]{32}))", withSession(&WebVersion::renderProgress, false, false));
    http.Get(R"(/vidora/image/(\d+))", withSession(&WebVersion::image, false, false));
    http.Get(R"(/vidora/thumb/(\d+))", withSession(&WebVersion::thumb, false, false));
    http.Get(R"(/vidora/sound/(\d+))", withSession(&WebVersion::sound, false, false));
    http.Get(R"(/vidora/tracks/snd(\d+)\.ogg)", [this](const Request& request, Response& response) {
        // The sound tracks need no login, so the number is checked against the known track ids
        // before a file name is made of it. The name is built from the parsed number, not from the
        // address text: snd007.ogg is looked up as 7.
        const auto& ids = FilmTimeline::trackIds();
        int id = std::atoi(request.matches[1].str().c_str());
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return missing(response, pages_, false, "");
        sendFile(response, soundsDir_ + "/snd" + std::to_string(id) + ".ogg", "audio/ogg",
                 "public, max-age=86400");
    });
    http.Get("/vidora/static/(.+)", [this](const Request& request, Response& response) {
        // staticFile turns the address into a path or into nothing; nothing gives the missing
        // page. With no-cache a browser may keep the file but has to ask again before using it.
        auto path = pages_.staticFile(request.matches[1]);
        if (!path) return missing(response, pages_, false, "");
        staticFile(request, response, *path, WebPages::contentType(*path), "no-cache");
    });
    http.Get("/vidora/film",
             [this](const Request& request, Response& response) { films(request, response); });
    // Pages without an icon of their own (the guides of the tutorial films) get the studio's.
    http.Get("/favicon.ico", [this](const Request& request, Response& response) {
        // Served outside /vidora because browsers ask for this address on their own. It may be
        // kept for 86400 seconds, a day, without asking again.
        auto path = pages_.staticFile("logo.svg");
        if (!path) return missing(response, pages_, false, "");
        staticFile(request, response, *path, "image/svg+xml", "public, max-age=86400");
    });
    classPages_.mount(http);
    studio_.mount(http);
}

void WebVersion::loginPage(const Request& request, Response& response, const std::string& name,
                           const std::string& messageKey) {
    (void)request;
    // A fresh token at each showing of the form goes both into a cookie and into the form, since
    // there is no session yet to hold one. login refuses a post for which WebSessions::loginCsrf
    // gives nothing.
    std::string token = Secrets::randomHex(16);
    response.set_header("Set-Cookie", sessions_.loginCsrfCookie(token));
    // Every message here is a failed login's, but the logouts' news.
    const bool failed =
        !messageKey.empty() && messageKey != "logout_done" && messageKey != "logout_everywhere_done";
    // A pupil's name is the server's own: say how it is written when it was not found.
    Markup body = pages_.render("login", {{"csrf", token},
                                          {"name", name},
                                          {"error", pages_.message(messageKey, failed)},
                                          {"pupil_hint", messageKey == "login_error_usernotfound"}});
    // A failure message comes with 401, the plain form and the logout news with 200. A refusal for
    // being busy or for a lost token counts as failed too, so it is also a 401.
    html(response, pages_.page("login_title", body, "", json::object(), false, ""), failed ? 401 : 200);
}

// The token is tested before signIn, so a post without it costs no password check and is not
// counted as a failed login. On failure the form comes back with the name filled in but not the
// password.
void WebVersion::login(const Request& request, Response& response) {
    std::string name = requestParam(request, "name");
    if (WebSessions::loginCsrf(request).empty()) return loginPage(request, response, name, "error_session");
    // The app's login limits: failures per name and address, per account from every address (the
    // wait and the lock), and the address's ceiling.
    AccountOutcome outcome =
        services_.accounts.signIn(name, requestParam(request, "password"), request.remote_addr);
    if (!outcome.ok) return loginPage(request, response, name, loginErrorKey(outcome));
    // The session is started first and its cookie put on the same response as the redirect, so
    // that the next page already finds it.
    response.set_header("Set-Cookie", sessions_.start(outcome.user.id));
    redirect(response, homeOf(outcome.user));
}

void WebVersion::forgot(const Request& request, Response& response) {
    // Stays empty on a GET, which just shows the form; a POST fills it and shows the same form
    // again.
    Markup message;
    if (request.method == "POST") {
        // The first test that fails decides the answer, and the order matters. A post without the
        // token does not use up the address's attempts, while record counts the attempt as it
        // asks, so a text without "@" does use one.
        std::string key;
        if (WebSessions::loginCsrf(request).empty())
            key = "error_session";
        else if (!services_.accountAttempts.record(ClientAddress::limitKey(request.remote_addr),
                                                   services_.clock.nowSeconds()))
            key = "login_error_toomany";
        else if (requestParam(request, "email").find('@') == std::string::npos)
            key = "forgot_pupil"; // a pupil's login has no e-mail: the teacher makes a new password
        else {
            // One answer whether the address is known or not, and whether its mailbox had enough
            // mails lately: the page must not tell who has an account.
            bool queued = forgotten_.submit([this, email = requestParam(request, "email")] {
                // This runs on the queue's own thread, when the request may be gone, which is why
                // the address was captured as a copy. The page can no longer report a database
                // error, so it goes to the log.
                try {
                    services_.accounts.forgot(email);
                } catch (const StorageError& error) {
                    services_.log.error(std::string("database: ") + error.what());
                }
            });
            // A refused submit means that the queue is full. Saying so gives nothing away, because
            // the address has not been looked up at that point.
            key = queued ? "forgot_maybe_sent" : "error_busy";
        }
        message = pages_.message(key, false);
    }
    // The form is shown again after a POST too, so it needs a new token and cookie to be sent once
    // more.
    std::string token = Secrets::randomHex(16);
    response.set_header("Set-Cookie", sessions_.loginCsrfCookie(token));
    Markup body = pages_.render("forgot", {{"csrf", token}, {"message", message}});
    html(response, pages_.page("forgot_title", body, "", json::object(), false, ""));
}

void WebVersion::logout(const Request& request, Response& response) {
    // Only the session itself, with its token, logs out: a post from another site carries no
    // cookie (SameSite) and must not clear the one the browser keeps.
    auto session = sessions_.current(request);
    if (!session) return redirect(response, "/vidora/login");
    if (!WebSessions::carriesCsrf(request, session->csrfToken))
        return replyJson(response, ActionReply::failure("missing CSRF token", "error_session"), 403);
    // The session is ended on the server before the cookie is cleared: clearing alone would leave
    // a copy of the cookie usable.
    sessions_.end(*session);
    response.set_header("Set-Cookie", sessions_.clearedCookie());
    redirect(response, "/vidora/login?ud=1");
}

void WebVersion::logoutEverywhere(const Session& session, const Request&, Response& response) {
    // Every device's app key and every browser's session, this one too: a lost tablet is cut
    // off without a new password, and whoever holds it cannot keep a session either.
    services_.accounts.endEverywhere(session.user.id);
    // endEverywhere has ended this session as well, so the browser's cookie no longer leads
    // anywhere and is removed. The CSRF token was checked by withSession before this handler ran.
    response.set_header("Set-Cookie", sessions_.clearedCookie());
    redirect(response, "/vidora/login?ud=alle");
}

// The version in the key was read with the session, before the list is. If a film changes while
// the body is being made, the newer body lies under the older version, and the next request,
// carrying the new version, makes its own. The reverse order could keep an old list under a new
// version.
void WebVersion::mine(const Session& session, const Request& request, Response& response) {
    // The body is the same for every request until the account's films change (its list version
    // moves, in the database) or its name does; only the page around it carries the session's
    // CSRF token.
    auto kept = listPages_.find(session.user.id, session.listVersion, session.user.name);
    if (!kept) {
        bool complete = true;
        Markup body = listBody(session, complete);
        // A summary kept just now moved the version itself: the next request makes the body again.
        kept = std::make_shared<const CompressedText>(body.html());
        // An example: of 20 films 3 have no summary. This request works those out and shows a
        // complete page, but does not keep it; the next one finds all 20 summaries and keeps its
        // body.
        if (complete) listPages_.keep(session.user.id, session.listVersion, session.user.name, kept);
    }
    framed(request, response, "mine_title", *kept, true, session.csrfToken);
}

// Builds one template row a film. The result must stay free of the session's token, because mine
// keeps it and serves it to the account's other sessions too.
Markup WebVersion::listBody(const Session& session, bool& complete) {
    TemplateList films;
    for (const ProjectListing& listing : services_.storage.projectListOf(session.user.id)) {
        ProjectSummary summary;
        if (listing.summary) {
            summary = *listing.summary;
        } else { // stored before summaries were kept, or by a save that did not give one: once
            ListingSummaries::Summary read = summaries_.of(listing.project.id, listing.project.timeline);
            summary = {read.firstImage, static_cast<std::int64_t>(read.frames), read.seconds};
            services_.storage.keepSummary(listing.project.id, listing.project.timeline, summary);
            // One such film is enough to keep the whole body out of the cache, since keeping its
            // summary moved the list version past the one in this session.
            complete = false;
        }
        // The small thumbnail of the first frame, not the frame: the list shows a hundred of them.
        films.push_back({{"id", listing.project.id},
                         {"title", listing.project.title},
                         {"image", summary.firstImage > 0 ? std::to_string(summary.firstImage) : ""},
                         {"frames", summary.frames},
                         {"seconds", secondsText(summary.seconds)},
                         {"date", dateText(listing.saved > 0 ? listing.saved : listing.created)}});
    }
    if (films.empty()) return pages_.render("mine-empty");
    // The height is worked out in whole numbers, so the multiplication has to come first: a width
    // of 160 would give 1440 / 16 = 90, whereas 9 / 16 on its own is 0.
    return pages_.render("mine", {{"films", std::move(films)},
                                  {"base", "/vidora"},
                                  {"thumb_width", ThumbnailCache::kWidth},
                                  {"thumb_height", ThumbnailCache::kWidth * 9 / 16}});
}

void WebVersion::film(const Session& session, const Request& request, Response& response) {
    // The id comes from the address, so own has to match it with the user; no match gives the
    // missing page, whatever the reason.
    auto project = filmActions_.own(session.user, request.matches[1]);
    if (!project) return missing(response, pages_, true, session.csrfToken);
    json state = filmActions_.stateWithUndo(*project);
    // The first picture is asked for while the page's scripts still load: the player's fetch of
    // it (same mode, same credentials) takes this answer.
    std::string firstImage =
        state["runs"].empty() ? "" : std::to_string(state["runs"][0][0].get<std::int64_t>());
    // The state is moved into the page's data here, so firstImage had to be read from it
    // beforehand: it is the first value of the first run, or empty for a film without runs. The
    // token goes along for the changes the page's script posts.
    json data = {{"film", std::move(state)},
                 {"csrf", session.csrfToken},
                 {"texts", pages_.texts()},
                 {"tracks", FilmTimeline::trackGroups()},
                 {"rates", FilmTimeline::frameRates()}};
    Markup body = pages_.render(
        "film",
        {{"first_image", firstImage}, {"base", "/vidora"}, {"player_label", pages_.text("film_title")}});
    html(response, pages_.page("film_title", body, "film.js", data, true, session.csrfToken));
}

namespace {
// A file of the tutorial films' folder as this server serves it; an address of elsewhere or one
// from this server's root stays as it is.
std::string filmBrowserAddress(const std::string& path) {
    // "thumbs/a.jpg" becomes "/_filmbrowser/thumbs/a.jpg", while "/a.jpg" and anything with "://"
    // stay as they are. An empty path must stay empty, or a film without a guide would get a link
    // to the folder itself.
    if (path.empty() || path[0] == '/' || path.find("://") != std::string::npos) return path;
    return "/_filmbrowser/" + path;
}
} // namespace

// Open to everybody: a session changes just the frame around the list, not the list.
void WebVersion::films(const Request& request, Response& response) {
    auto session = sessions_.current(request);
    framed(request, response, "films_title", filmsBody(), session.has_value(),
           session ? session->csrfToken : "");
}

// When several first requests come at once, one makes the body and the others wait for it. If
// making it throws, call_once leaves the flag unset and the next call tries again. Once made, the
// body is not replaced, so the reference can be used without a lock.
const CompressedText& WebVersion::filmsBody() {
    // The catalogue, the texts and the templates are read once at start, so the body is the same
    // for everybody for the life of the process: made and compressed at the first request, then
    // served as kept without being made again.
    std::call_once(filmsMade_,
                   [this] { filmsBody_ = std::make_unique<const CompressedText>(makeFilmsBody()); });
    return *filmsBody_;
}

std::string WebVersion::makeFilmsBody() const {
    // The films in the order of the catalogue, under their categories in order of first appearance.
    std::vector<std::pair<std::string, TemplateList>> groups;
    for (const json& film : services_.catalog.list("")) {
        TemplateValues item{{"title", film.value("title", "")},
                            {"text", film.value("text", "")},
                            {"thumb", filmBrowserAddress(film.value("thumb", ""))},
                            {"video", filmBrowserAddress(film.value("nonNativeURL", ""))},
                            {"guide", filmBrowserAddress(film.value("infoURL", ""))}};
        std::string category = film.value("category", "");
        // A vector with a linear search keeps the groups in order of first appearance, where a map
        // would sort them. Categories A, B, A give two groups: A with two films, numbered 1, and B
        // with one, numbered 2.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == category; });
        // insert may move the whole vector, which makes the old iterator invalid, so the one it
        // returns is taken for the push_back below.
        if (group == groups.end()) group = groups.insert(groups.end(), {category, {}});
        group->second.push_back(std::move(item));
    }
    TemplateList sections;
    int n = 0;
    for (auto& [category, items] : groups) {
        // The category doubles as the key of its heading among the texts. One without a text gets
        // an empty heading, and its films are still listed.
        auto heading = pages_.texts().find(category);
        sections.push_back(
            {{"n", ++n},
             {"heading",
              heading != pages_.texts().end() && heading->is_string() ? heading->get<std::string>() : ""},
             {"films", std::move(items)}});
    }
    return pages_.render("films", {{"groups", std::move(sections)}}).html();
}

// Gives the same state that the film page starts with, as JSON. Here and in the handlers below a
// film that is not found for the user is a 404 with "error_gone", which the page's script can tell
// from other failures.
void WebVersion::filmState(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    if (!project) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    json reply = ActionReply::success();
    reply["film"] = filmActions_.stateWithUndo(*project);
    replyJson(response, reply);
}

void WebVersion::filmEdit(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    if (!project) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing, and edit receives it like any other change. What edit refuses is told in the JSON
    // reply, with no separate status.
    json change = json::parse(request.body, nullptr, false);
    replyJson(response, filmActions_.edit(session.user, project->id, change));
}

void WebVersion::filmDelete(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    // When own finds nothing, remove is not called, and a remove that fails ends here too. The
    // rendered MP4s are therefore forgotten after the film is really gone, not on a failed
    // attempt.
    if (!project || !filmActions_.remove(session.user, project->id))
        return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    // Its MP4 was reachable by its address alone: it goes with the film.
    render_.forgetFilms(session.user.id, project->id);
    replyJson(response, ActionReply::success());
}

void WebVersion::filmUndo(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    if (!project) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    replyJson(response, filmActions_.undo(session.user, project->id));
}

void WebVersion::filmBin(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    // Same order as in filmDelete, but the film stays in storage and binRestore can bring it back.
    if (!project || !filmActions_.bin(session.user, project->id))
        return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    // Its MP4 is reachable by its address alone: a film in the bin is shown to nobody.
    render_.forgetFilms(session.user.id, project->id);
    replyJson(response, ActionReply::success());
}

void WebVersion::binPage(const Session& session, const Request& request, Response& response) {
    (void)request;
    TemplateList films;
    for (const ProjectListing& listing : services_.storage.binnedOf(session.user.id)) {
        // Worked out from the timeline and not stored, unlike in listBody, so looking at the bin
        // writes nothing and does not move the list version.
        ListingSummaries::Summary summary = summaries_.of(listing.project.id, listing.project.timeline);
        // Each row carries the token because each film has its own form for bringing it back.
        // "until" is the time of binning plus the time the bin keeps a film.
        films.push_back({{"id", listing.project.id},
                         {"title", listing.project.title},
                         {"image", summary.firstImage > 0 ? std::to_string(summary.firstImage) : ""},
                         {"date", dateText(listing.project.binned)},
                         {"until", dateText(listing.project.binned + RecycleBinStore::kKeptSeconds)},
                         {"csrf", session.csrfToken},
                         {"base", "/vidora"},
                         {"thumb_width", ThumbnailCache::kWidth},
                         {"thumb_height", ThumbnailCache::kWidth * 9 / 16}});
    }
    // Has to be read before the list is moved into the template's values on the next line.
    const bool empty = films.empty();
    Markup body = pages_.render("bin", {{"films", std::move(films)}, {"empty", empty}});
    html(response, pages_.page("bin_title", body, "", json::object(), true, session.csrfToken));
}

void WebVersion::binRestore(const Session& session, const Request& request, Response& response) {
    // The route lets through any number of digits, so positiveId sets the upper bound and gives
    // nothing beyond it. restore gets the user's id along with the film's, so that it can tell
    // whose film it is.
    auto id = InputRules::positiveId(request.matches[1], 1'000'000'000'000LL);
    if (!id || !filmActions_.restore(session.user.id, *id))
        return missing(response, pages_, true, session.csrfToken);
    // A redirect after the POST means that reloading the page shows the bin and does not send the
    // restore again.
    redirect(response, "/vidora/mine/papirkurv");
}

void WebVersion::binDelete(const Session& session, const Request& request, Response& response) {
    auto id = InputRules::positiveId(request.matches[1], 1'000'000'000'000LL);
    auto project = id ? services_.storage.findProject(*id) : std::nullopt;
    // findProject is asked by id alone, so the owner is compared here. A binned time of 0 means
    // that the film is not in the bin, and such a film cannot be deleted by this route.
    if (!project || project->ownerId != session.user.id || project->binned == 0)
        return missing(response, pages_, true, session.csrfToken);
    // Deleting takes both a POST, whose token withSession has checked, and the "ja" of the
    // confirmation form. A GET, or a POST without it, falls through to the question below.
    if (request.method == "POST" && requestParam(request, "confirm") == "ja") {
        if (filmActions_.remove(session.user, project->id)) render_.forgetFilms(session.user.id, project->id);
        return redirect(response, "/vidora/mine/papirkurv");
    }
    Markup body = pages_.render(
        "bin-delete", {{"id", project->id}, {"title", project->title}, {"csrf", session.csrfToken}});
    html(response, pages_.page("bin_delete_title", body, "", json::object(), true, session.csrfToken));
}

void WebVersion::renderStart(const Session& session, const Request& request, Response& response) {
    auto project = filmActions_.own(session.user, request.matches[1]);
    if (!project) return replyJson(response, ActionReply::failure("no such film", "error_gone"), 404);
    // start gets the film that own has found, so the ownership is settled before any rendering is
    // asked for. The page follows the work through renderProgress.
    replyJson(response, render_.start(session.user, *project));
}

void WebVersion::renderProgress(const Session& session, const Request& request, Response& response) {
    json reply = render_.progress(session.user, request.matches[1]);
    // Any failure that progress reports becomes a 404, with the reason left in the JSON.
    replyJson(response, reply, ActionReply::isSuccess(reply) ? 200 : 404);
}

void WebVersion::image(const Session& session, const Request& request, Response& response) {
    auto id = InputRules::positiveId(request.matches[1], 1'000'000'000'000LL);
    auto found = id ? services_.storage.findImage(*id) : std::nullopt;
    // Somebody else's picture gets the same answer as one that does not exist, so trying ids does
    // not tell which are in use. The file name comes from the database but becomes part of a path,
    // so it must be a relative one that stays within the folder.
    if (!found || found->ownerId != session.user.id || !InputRules::isSafeRelativePath(found->file))
        return missing(response, pages_, true, session.csrfToken);
    WebReplies::sendStored(response, services_.media.read("media/images/" + found->file), "image/jpeg");
}

void WebVersion::thumb(const Session& session, const Request& request, Response& response) {
    auto id = InputRules::positiveId(request.matches[1], 1'000'000'000'000LL);
    auto found = id ? services_.storage.findImage(*id) : std::nullopt;
    if (!found || found->ownerId != session.user.id || !InputRules::isSafeRelativePath(found->file))
        return missing(response, pages_, true, session.csrfToken);
    // Takes the same checks as image, then asks the thumbnail cache instead of reading the full
    // frame. No thumbnail gives the missing page, not the large picture.
    auto picture = thumbs_.pictureFor(found->file);
    if (!picture) return missing(response, pages_, true, session.csrfToken);
    WebReplies::sendStored(response, picture, "image/jpeg");
}

void WebVersion::sound(const Session& session, const Request& request, Response& response) {
    auto id = InputRules::positiveId(request.matches[1], 1'000'000'000'000LL);
    auto found = id ? services_.storage.findSound(*id) : std::nullopt;
    // The same three conditions as for pictures, tested from left to right: found has to be tested
    // first, because the other two read through it.
    if (!found || found->ownerId != session.user.id || !InputRules::isSafeRelativePath(found->file))
        return missing(response, pages_, true, session.csrfToken);
    WebReplies::sendStored(response, services_.media.read("media/sounds/" + found->file), "audio/wav");
}
