#pragma once

#include "AccountStore.h"
#include "ProjectStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

class MediaStore;

#include <array>
#include <mutex>
#include <string>

class Clock;
class OperatorLog;
class WebFilmActions;
class WebPages;
class WebSessions;
struct ServerConfig;

// The studio as a page of the web version (/vidora/studio/ID): a new film made with the records
// of the app's online export (project, scene, frames, a 12-per-second timeline), and the frames
// a browser captures, each sent as frame N of one take. A take is one browser's run of captures
// on the film, named by the browser; the timeline keeps how many frames of each take it holds,
// so a frame sent again is answered as stored and a frame ahead of the next one waits.
class BrowserStudio {
public:
    struct Services {
        ProjectStore& storage;
        WebSessions& sessions;
        const WebPages& pages;
        WebFilmActions& films;
        Clock& clock;
        OperatorLog& log;
        const ServerConfig& config;
        MediaStore& media;
    };
    explicit BrowserStudio(Services services);

    void mount(httplib::Server& http);

    // More takes than this on one film is no browser at work.
    static constexpr std::size_t kMaxTakes = 1000;

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void newFilmPage(const Request& request, Response& response);
    void newFilm(const Request& request, Response& response);
    void studioPage(const Request& request, Response& response);
    void frame(const Request& request, Response& response);
    void voice(const Request& request, Response& response);
    // The recording as the film's voice, as the app's export stores one.
    nlohmann::json storeVoice(const UserRecord& user, std::int64_t projectId, const std::string& wav,
                              int& status);
    // The reply to frame `number` of `take`, with the HTTP status it goes out with.
    nlohmann::json storeFrame(const UserRecord& user, std::int64_t projectId, const std::string& take,
                              std::int64_t number, const std::string& jpeg, int& status);
    // A frame's image record and media object made by this request.
    struct NewImage {
        std::int64_t id = 0;
        std::string file;    // its name under media/images/
        bool placed = false; // the film holds it
    };
    nlohmann::json placeFrame(const UserRecord& user, std::int64_t projectId, const std::string& take,
                              std::int64_t number, const std::string& jpeg, NewImage& made, int& status);
    void discard(const UserRecord& user, const NewImage& image) noexcept;
    std::int64_t sceneFor(const ProjectRecord& project, const nlohmann::json& capture);
    void titlePage(Response& response, const std::string& csrf, const std::string& title,
                   const std::string& errorKey);

    Services services_;
    // The frames of one film are stored one at a time in this process: a retry that arrives
    // while the first copy is still being stored then finds it.
    std::array<std::mutex, 64> filmLocks_;
};
