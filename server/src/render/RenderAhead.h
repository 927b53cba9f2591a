#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class FolderEncoder;
class OperatorLog;
class RenderFolders;
class RenderQueue;
struct ServerConfig;

// The render folders whose film is being encoded while it uploads: one FolderEncoder each,
// made at the sound or at frame 1, gone once its film is asked for, its folder expires or the
// server stops. Nothing here is needed for a film: whatever it cannot do, a full render does.
class RenderAhead {
public:
    RenderAhead(RenderFolders& folders, RenderQueue& queue, OperatorLog& log, const ServerConfig& config);
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    void soundStored(const std::string& folder, double seconds);
    void frameStored(const std::string& folder, int number);
    // The render request: the film at `output` from the pieces, or false with the reason.
    bool finish(const std::string& folder, int frames, int fps, const std::string& output, std::string& why);
    // Stops the encoders of folders that are no longer live and forgets those that are over.
    void sweep(std::int64_t now);
    // Stops every encoder ("the server stops"), so that the workers running them come free.
    void stopAll();

    static constexpr std::size_t kMaxFolders = 1000;

private:
    std::shared_ptr<FolderEncoder> find(const std::string& folder, bool create);
    std::string piecesPath(const std::string& folder) const;

    // Extra segment encoders, shared by all folders: made first, ended last.
    std::unique_ptr<RenderQueue> helpers_;
    RenderFolders& folders_;
    RenderQueue& queue_;
    OperatorLog& log_;
    const ServerConfig& config_;
    // Several server processes may share the data folder: each keeps its pieces apart.
    const std::string process_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<FolderEncoder>> encoders_;
};
