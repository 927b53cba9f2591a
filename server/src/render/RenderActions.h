#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "RateLimiter.h"
#include "RenderAhead.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

class Clock;
class ExpirySweep;
class OperatorLog;
class RenderFolders;
class RenderQueue;
class RenderStore;
struct ServerConfig;

// Server rendering: a fresh folder, the sound, the frames, then ffmpeg on the worker pool.
class RenderActions {
public:
    RenderActions(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
                  const ServerConfig& config, RenderStore& storage, ExpirySweep& sweep);

    nlohmann::json project(const httplib::Request& request);
    nlohmann::json sound(const httplib::Request& request);
    nlohmann::json image(const httplib::Request& request);
    nlohmann::json render(const httplib::Request& request);

    // Stops this process's encoders of expired folders; removes the folders when it is the
    // process's turn.
    void sweep(std::int64_t now);

    // Stops the films being encoded ahead, as the server stops.
    void stopEncoders() { ahead_.stopAll(); }

    // The film's public address.
    std::string filmUrl(const std::string& folder) const;

private:
    bool liveFolder(const httplib::Request& request, std::string& folder, nlohmann::json& failure);
    // Stores one file of a folder within its byte budget and the disk's free space.
    // Puts an upload under `key` in the store; `path` is its file on this machine, for the encoder.
    nlohmann::json store(const std::string& folder, const std::string& key, const std::string& path,
                         const std::string& body);
    // Gives up this process's claim on the folder; one the database could not drop (a full disk)
    // is kept in memory, dropped again at the next chance and taken over by this process at once.
    void releaseClaim(const std::string& folder);
    void retryReleases();
    bool claim(const std::string& folder, std::int64_t now);
    // Today's render of the whole film from its files, on the worker pool.
    nlohmann::json fullRender(const std::string& folder, int frames, int fps);
    nlohmann::json filmReply(const std::string& folder, const std::string& part, int frames, int fps,
                             const std::string& how);
    RenderFolders& folders_;
    RenderQueue& queue_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_;
    // Which folder is being rendered and how many bytes each holds live in the database, so
    // that every process behind the proxy counts the same.
    RenderStore& storage_;
    ExpirySweep& sweep_;
    RateLimiter newFolders_; // per client address, per process
    RenderAhead ahead_;      // films encoded while they upload, in this process
    std::mutex unreleasedMutex_;
    std::set<std::string> unreleased_; // claims of renders that ended here, still in the database
};
