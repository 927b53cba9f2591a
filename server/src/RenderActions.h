#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "RateLimiter.h"
#include "RenderAhead.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

class Clock;
class OperatorLog;
class RenderFolders;
class RenderQueue;
struct ServerConfig;

// Server rendering: a fresh folder, the sound, the frames, then ffmpeg on the worker pool.
class RenderActions {
public:
    RenderActions(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
                  const ServerConfig& config);

    nlohmann::json project(const httplib::Request& request);
    nlohmann::json sound(const httplib::Request& request);
    nlohmann::json image(const httplib::Request& request);
    nlohmann::json render(const httplib::Request& request);

    // Stops the encoders of expired folders, then removes the folders.
    void sweep(std::int64_t now);

    // The film's public address.
    std::string filmUrl(const std::string& folder) const;

private:
    bool liveFolder(const httplib::Request& request, std::string& folder, nlohmann::json& failure);
    // Stores one file of a folder within its byte budget and the disk's free space.
    nlohmann::json store(const std::string& folder, const std::string& path, const std::string& body);
    std::uint64_t folderBytes(const std::string& folder);
    // Today's render of the whole film from its files, on the worker pool.
    nlohmann::json fullRender(const std::string& folder, int frames, int fps);
    nlohmann::json filmReply(const std::string& folder, const std::string& part, int frames, int fps,
                             const std::string& how);
    RenderFolders& folders_;
    RenderQueue& queue_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_;
    std::mutex busyMutex_;
    std::set<std::string> busy_; // folders whose film is being made
    std::mutex bytesMutex_;
    std::map<std::string, std::uint64_t> bytes_; // what each folder holds, counted on upload
    RateLimiter newFolders_;                     // per client address
    RenderAhead ahead_;                          // films encoded while they upload
};
