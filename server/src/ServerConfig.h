#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything the operator can set, from flags first and VIDORA_* environment variables second.
struct ServerConfig {
    int port = 8377;
    std::string bind = "127.0.0.1";
    std::string dataDir;
    std::string contentDir;
    std::string publicUrl; // empty: http://<bind>:<port>
    std::string mailCommand;
    std::string ffmpeg = "ffmpeg";
    int renderWorkers = 2;
    int renderQueue = 8;
    int renderTimeoutSeconds = 900;
    int expiryHours = 24;
    int sweepSeconds = 600;
    int encoderIdleSeconds = 30; // frames encoded as they upload; 0: only full renders
    int encoderHelpers = 4;      // extra encoders shared by all folders, beside the render workers
    int encoderSegment = 96;     // frames per encoder segment, a multiple of 12
    std::size_t maxFrameBytes = 4u * 1024 * 1024;
    std::size_t maxWavBytes = 24u * 1024 * 1024;
    std::size_t maxRenderBytes = 512u * 1024 * 1024; // one render folder: sound and all frames
    std::size_t minFreeMegabytes = 256;              // uploads stop before the disk is full
    std::string database;                            // empty: sqlite:<data>/vidora.sqlite
    int databasePool = 8;                            // PostgreSQL connections of this process
    std::string clockOffsetFile;                     // tests only: seconds added to the system clock
    bool showHelp = false;

    // The --database value, with the SQLite file in the data folder as the default.
    std::string databaseUrl() const;
    // The address the download page and the "mp4" reply use.
    std::string baseUrl() const;

    // Parses argv and env; returns an error text on a bad flag or value.
    static std::optional<std::string> parse(ServerConfig& config, const std::vector<std::string>& args,
                                            const std::map<std::string, std::string>& env);
    static std::string helpText();
    // Where the tutorial films are when --content is not given: beside an installed program
    // (<prefix>/share/vidora-server/content, or <prefix>/share/vidora-server itself, for a
    // program in <prefix>/bin or <prefix>/sbin), else the content folder of the source tree the
    // program was built from. Empty when neither holds a manifest.json.
    static std::string defaultContentDir(const std::string& executable);
};
