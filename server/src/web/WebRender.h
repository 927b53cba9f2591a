#pragma once

#include "Storage.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

class Clock;
class OperatorLog;
class RenderFolders;
class RenderQueue;
struct ServerConfig;

// "Hent som MP4": the edited film rendered as the app's server render makes it (H.264 and AAC
// at the film's rate), in a render folder of its own, on the render workers. The page asks for
// the progress until the film is there.
class WebRender {
public:
    WebRender(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
              const ServerConfig& config, std::string mediaRoot, std::string soundsDir, Storage& storage);

    nlohmann::json start(const UserRecord& user, const ProjectRecord& project);
    nlohmann::json progress(const UserRecord& user, const std::string& job);

private:
    struct Job {
        std::int64_t ownerId = 0;
        std::string title;
        std::string step = "frames"; // frames, sound, film, done, failed
        int frames = 0;
        int fps = 12;
    };
    // The whole render on a worker: frames linked in, the sound mixed, the film encoded.
    void run(const std::string& folder, std::vector<std::string> frameFiles, std::string voice,
             std::string track, int fps);
    bool mixSound(const std::string& folder, const std::string& voice, const std::string& track,
                  const std::string& seconds);
    void setStep(const std::string& folder, const std::string& step);
    int encodedFrames(const std::string& folder) const;

    RenderFolders& folders_;
    RenderQueue& queue_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_;
    std::string mediaRoot_;
    std::string soundsDir_;
    Storage& storage_;
    std::mutex mutex_;
    std::map<std::string, Job> jobs_; // by render folder
};
