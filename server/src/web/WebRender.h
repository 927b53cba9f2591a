#pragma once

#include "AccountStore.h"
#include "ProjectStore.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

class Clock;
class MediaStore;
class OperatorLog;
class RenderFolders;
class RenderQueue;
struct ServerConfig;

// "Hent som MP4": the edited film rendered as the app's server render makes it (H.264 and AAC
// at the film's rate), in a render folder of its own, on the render workers. The page asks for
// the progress, by a ticket of its own, until the film is there.
//
// An account holds at most kRendersPerAccount renders at once (running or waiting), so that one
// account cannot take every slot of the queue from the others; the folder is made only when a
// worker takes the render. The folder names its film ("film": owner and project), so that
// deleting the film (or its account) removes its MP4s, on every process that shares the folders.
// The job's state is put in the media store at each step (renderjobs/TICKET), so the page's
// polls and its download are answered by whichever process they reach.
class WebRender {
public:
    static constexpr int kRendersPerAccount = 2;

    WebRender(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
              const ServerConfig& config, MediaStore& media, std::string soundsDir, ProjectStore& storage);

    nlohmann::json start(const UserRecord& user, const ProjectRecord& project);
    nlohmann::json progress(const UserRecord& user, const std::string& ticket);
    // Removes the render folders of the owner's film (every film of the owner when `projectId`
    // is 0), also of renders still waiting or under way; gives how many folders went.
    int forgetFilms(std::int64_t ownerId, std::int64_t projectId = 0);

private:
    struct Job {
        std::int64_t ownerId = 0;
        std::int64_t projectId = 0;
        std::string title;
        std::string step = "frames"; // frames, sound, film, done, failed
        int frames = 0;
        int fps = 12;
        std::string folder; // made when a worker takes the job
        bool forgotten = false;
    };
    // The whole render on a worker: the folder made, frames linked in, the sound mixed, the film
    // encoded.
    void run(const std::string& ticket, std::vector<std::string> frameFiles, std::string voice,
             std::string track, int fps);
    void encode(const std::string& ticket, const std::string& folder,
                const std::vector<std::string>& frameFiles, const std::string& voice,
                const std::string& track, int fps);
    bool mixSound(const std::string& folder, const std::string& voice, const std::string& track,
                  const std::string& seconds);
    void setStep(const std::string& ticket, const std::string& step);
    // The job as every process sees it (its page may poll another process than the one at work).
    void publish(const std::string& ticket, const Job& job);
    std::optional<Job> published(const std::string& ticket);
    // The frame or sound as a file of this machine for ffmpeg at `target`.
    bool place(const std::string& key, const std::string& target, std::string& error);
    int encodedFrames(const std::string& folder) const;
    bool isUnderWay(const Job& job) const;

    RenderFolders& folders_;
    RenderQueue& queue_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_;
    MediaStore& media_;
    std::string soundsDir_;
    ProjectStore& storage_;
    std::mutex mutex_;
    std::map<std::string, Job> jobs_; // by ticket
};
