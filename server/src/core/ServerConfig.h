#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything the operator can set: from a settings file (--config), VIDORA_* environment
// variables and flags, the later winning. One table of options serves all three, --help and the
// manual page.
struct ServerConfig {
    int port = 8377;
    std::string bind = "127.0.0.1";
    std::string dataDir;
    std::string contentDir;
    std::string webDir;    // the web version's pages, styles, scripts and texts
    std::string soundsDir; // the background tracks, the studio's own files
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
    int connectionsPerAddress = 128;                 // open connections per client address; 0: no bound
    std::string trustedProxies;                      // whose X-Forwarded-For counts; empty: nobody's
    std::string database;                            // empty: sqlite:<data>/vidora.sqlite
    int databasePool = 8;                            // PostgreSQL connections of this process
    std::string mediaStore = "folder";               // "folder" or "database"
    std::string mediaFolder;                         // the folder store's root; empty: the data folder
    int pupilPasswordStock = 40;                     // pupils' passwords hashed ahead, in memory only
    std::string clockOffsetFile;                     // tests only: seconds added to the system clock
    std::string hashingHoldFile;                     // tests only: holds a batch's hashing slots
    std::string configFile;                          // the settings file read, if any
    bool showHelp = false;

    // The --database value, with the SQLite file in the data folder as the default.
    std::string databaseUrl() const;
    // The folder media store's root: --media-folder, else the data folder.
    std::string mediaRoot() const { return mediaFolder.empty() ? dataDir : mediaFolder; }
    // This process's own working files (thumbnails being made, render folders of the database
    // store that ffmpeg reads), inside its data folder: never shared with another process.
    std::string scratchDir() const { return dataDir + "/scratch"; }
    // The address the download page and the "mp4" reply use.
    std::string baseUrl() const;

    // Parses argv and env; returns an error text on a bad flag or value.
    static std::optional<std::string> parse(ServerConfig& config, const std::vector<std::string>& args,
                                            const std::map<std::string, std::string>& env);
    // KEY = VALUE lines ('#' begins a comment, a value may be quoted); an error names the line.
    static std::optional<std::string> applyFile(ServerConfig& config, std::istream& in,
                                                const std::string& name);
    static std::string helpText();
    // A folder shipped with the server (content, web, sounds): beside the installed program,
    // else in the source tree the program was built from.
    static std::string shippedFolder(const std::string& name, const std::string& inSourceTree);
    // The manual page (roff), made from the same table as --help.
    static std::string manPage(const std::string& version);
    // Where the tutorial films are when --content is not given: beside an installed program
    // (<prefix>/share/vidora-server/content, or <prefix>/share/vidora-server itself, for a
    // program in <prefix>/bin or <prefix>/sbin), else the content folder of the source tree the
    // program was built from. Empty when neither holds a manifest.json.
    static std::string defaultContentDir(const std::string& executable);
};
